// SPDX-License-Identifier: MIT
// The deep view's pictures from the deep engine (deep/deep_engine.h): a coarse picture is the
// same place at a fraction of the size. The coarse picture reuses the reference orbit of the
// picture before where it still serves, so that it comes at once; the full picture is
// calculated from a reference of its own, so that its counts are exactly those of its deep
// text's picture whatever came before.
#pragma once

#include <memory>

#include "deep/deep_engine.h"
#include "deepview/view_engine.h"
#include "platform/platform.h"

namespace orvane {

class DeepEngineView final : public ViewEngine {
  public:
    // `threads` as DeepRequest takes it (0: one per usable processor); the memory a reference
    // takes is asked of `platform` when there is one (Platform::MayTake), else of the system.
    explicit DeepEngineView(int threads = 0, Platform* platform = nullptr)
        : threads_(threads), platform_(platform) {}
    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override;
    // What the last picture took and whether it reused the reference (for the benchmark).
    const DeepStats& last_stats() const { return stats_; }

  private:
    DeepOutcome Render(const DeepRequest& request, std::shared_ptr<const DeepReference>& reference,
                       DeepRowSink& sink, DeepControl& control);

    int threads_;
    Platform* platform_;
    std::shared_ptr<const DeepReference> reference_;
    DeepStats stats_;
};

}  // namespace orvane
