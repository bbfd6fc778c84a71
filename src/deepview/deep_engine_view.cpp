// SPDX-License-Identifier: MIT
// The deep engine behind the view: rows taken into the view's counts, blocks for a coarse
// picture, the view's stop flag and progress through the engine's control.
#include "deepview/deep_engine_view.h"

#include <algorithm>

namespace orvane {

namespace {

// Rows of a picture of (width / step) x (height / step), rounded up, each pixel into its
// step x step block of the full-size data.
class BlockSink final : public DeepRowSink {
  public:
    BlockSink(ViewData& data, int width, int height, int step)
        : data_(data), width_(width), height_(height), step_(step) {}
    bool Take(const DeepRows& rows) override {
        Spread(rows, rows.n, data_.n.data());
        Spread(rows, rows.escaped, data_.escaped.data());
        Spread(rows, rows.nf, data_.nf.data());
        if (data_.distance) {
            Spread(rows, rows.dex, data_.dex.data());
            Spread(rows, rows.dey, data_.dey.data());
        }
        return true;
    }

  private:
    template <typename T>
    void Spread(const DeepRows& rows, const T* in, T* out) {
        if (in == nullptr) return;
        for (int r = 0; r < rows.rows; ++r) {
            const int top = (rows.first_row + r) * step_;
            const T* row = in + static_cast<std::size_t>(r) * rows.width;
            for (int y = top; y < std::min(top + step_, height_); ++y) {
                T* line = out + static_cast<std::size_t>(y) * width_;
                for (int i = 0; i < rows.width; ++i) {
                    const int left = i * step_;
                    std::fill(line + left, line + std::min(left + step_, width_), row[i]);
                }
            }
        }
    }

    ViewData& data_;
    int width_, height_, step_;
};

}  // namespace

bool DeepEngineView::Calculate(const ViewPlace& place, int width, int height, int step,
                               ViewData& data, const std::atomic<bool>& stop,
                               ViewProgress& progress) {
    DeepRequest request;
    request.wants.escaped = true;
    request.wants.nf = true;
    request.wants.distance = data.distance;
    request.text = place.Deep();
    request.width = (width + step - 1) / step;
    request.height = (height + step - 1) / step;
    request.threads = threads_;
    const std::string prefix = step > 1 ? "coarse " : "";
    DeepControl control;
    control.poll = [&](DeepControl& c) {
        progress.Set(prefix + DeepPhaseName(c.phase()), c.fraction());
        progress.Poll();
        if (stop.load(std::memory_order_relaxed)) c.RequestStop();
    };
    BlockSink sink(data, width, height, step);
    stats_ = DeepStats{};
    if (step > 1)
        return RenderDeep(request, reference_, sink, control, &stats_) == DeepOutcome::Done;
    // A reference elsewhere than the picture's centre may count a pixel on the edge of chaos
    // one way where the picture's own reference counts it another: the full picture gets its
    // own, so that it is exactly the picture of its deep text, and the next coarse picture
    // starts from it.
    std::shared_ptr<const DeepReference> own;
    const bool done = RenderDeep(request, own, sink, control, &stats_) == DeepOutcome::Done;
    if (own) reference_ = std::move(own);
    return done;
}

}  // namespace orvane
