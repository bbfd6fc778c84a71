// SPDX-License-Identifier: MIT
// The deep engine behind the view: rows taken into the view's data, the view's stop flag and
// progress through the engine's control, and the reference kept for the next picture.
#include "deepview/deep_engine_view.h"

#include <algorithm>

namespace orvane {

namespace {

// Rows into the view's data, which is the picture's size.
class CopySink final : public DeepRowSink {
  public:
    explicit CopySink(ViewData& data) : data_(data) {}
    bool Take(const DeepRows& rows) override {
        Copy(rows, rows.n, data_.n.data());
        Copy(rows, rows.escaped, data_.escaped.data());
        Copy(rows, rows.nf, data_.nf.data());
        if (data_.distance) {
            Copy(rows, rows.dex, data_.dex.data());
            Copy(rows, rows.dey, data_.dey.data());
        }
        return true;
    }

  private:
    template <typename T>
    static void Copy(const DeepRows& rows, const T* in, T* out) {
        if (in == nullptr) return;
        const std::size_t first = static_cast<std::size_t>(rows.first_row) * rows.width;
        std::copy(in, in + static_cast<std::size_t>(rows.rows) * rows.width, out + first);
    }

    ViewData& data_;
};

}  // namespace

DeepOutcome DeepEngineView::Render(const DeepRequest& request,
                                   std::shared_ptr<const DeepReference>& reference,
                                   DeepRowSink& sink, DeepControl& control) {
    stats_ = DeepStats{};
    const DeepOutcome outcome = RenderDeep(request, reference, sink, control, &stats_);
    if (outcome != DeepOutcome::NoMemory || !reference_) return outcome;
    // The reference kept for later pictures may be what leaves too little for this one's.
    reference_.reset();
    reference.reset();
    stats_ = DeepStats{};
    return RenderDeep(request, reference, sink, control, &stats_);
}

ViewOutcome DeepEngineView::Calculate(const ViewPlace& place, int width, int height, int step,
                                      ViewData& data, const std::atomic<bool>& stop,
                                      ViewProgress& progress) {
    DeepRequest request;
    request.wants.escaped = true;
    request.wants.nf = true;
    request.wants.distance = data.distance;
    request.text = place.Deep();
    request.width = CoarseSide(width, step);
    request.height = CoarseSide(height, step);
    request.threads = threads_;
    const std::string prefix = step > 1 ? "coarse " : "";
    DeepControl control;
    control.poll = [&](DeepControl& c) {
        if (stop.load(std::memory_order_relaxed)) c.RequestStop();
        progress.Set(prefix + DeepPhaseName(c.phase()), c.fraction());
    };
    if (platform_)
        control.may_take = [this](std::size_t bytes) { return platform_->MayTake(bytes); };
    CopySink sink(data);
    DeepOutcome outcome;
    if (step > 1) {
        outcome = Render(request, reference_, sink, control);
    } else {
        // A reference elsewhere than the picture's centre may count a pixel on the edge of
        // chaos one way where the picture's own reference counts it another: the full picture
        // gets its own, so that it is exactly the picture of its deep text, and the next coarse
        // picture starts from it.
        std::shared_ptr<const DeepReference> own;
        outcome = Render(request, own, sink, control);
        if (own) reference_ = std::move(own);
    }
    switch (outcome) {
        case DeepOutcome::Done:
            return ViewOutcome::Done;
        case DeepOutcome::NoMemory:
            return ViewOutcome::NoMemory;
        default:
            return ViewOutcome::Stopped;
    }
}

}  // namespace orvane
