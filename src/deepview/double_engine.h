// SPDX-License-Identifier: MIT
// A plain engine for the deep view in double precision (counts only, no continuous part or
// distance), good to a zoom of about 10^12: the view's
// tests of its own rules use it, where what matters is that a picture is a function of its deep
// text alone.
#pragma once

#include "deepview/view_engine.h"

namespace orvane {

class DoubleEngine final : public ViewEngine {
  public:
    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override;
};

}  // namespace orvane
