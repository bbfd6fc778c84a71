// SPDX-License-Identifier: MIT
// The deep view as the window, the page and the headless run reach it: F12 opens the picture
// the program shows (its centre ULCX + SQSW/2, ULCY - SQSW/2, ZOOM 4 / SQSW, its ITER), or the
// place given on the command line the first time (--deep, deep_argument.h; the page's #deep= link).
// The program's state is only read, never touched.
#pragma once

#include <optional>
#include <string>

#include "core/program.h"
#include "deepview/deep_view.h"

namespace orvane {

// The deep view's place for the program's picture window.
ViewPlace PlaceOfPicture(const Params& params);

class ProgramDeepView final : public SecondScreen {
  public:
    ProgramDeepView(const Program& program, DeepView& view, std::optional<ViewPlace> first)
        : program_(program), view_(view), first_(std::move(first)) {}
    Left Run(SecondScreenHost& host) override;

  private:
    const Program& program_;
    DeepView& view_;
    std::optional<ViewPlace> first_;
};

}  // namespace orvane
