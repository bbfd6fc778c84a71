// SPDX-License-Identifier: MIT
// The deep view after a wheel notch, at 1920 x 1080 on every core: the time to its coarse
// picture (which reuses the reference orbit of the picture before it) and to its full picture.
// Two places: 5e113.kfr's centre at a zoom of 1e100, and 4e533.kfr's centre at 1e1000 (beyond
// that location's own depth, so a place of plain structure, but with every cost of the depth:
// some 3,300 bits for 120,000 iterations). The picture before the notch is calculated first,
// untimed, as the view had it; the notch is at pixel (1200, 400). Beside the view's full picture,
// which has a reference of its own, the same picture from the reference before it is timed,
// interleaved with it: what exact counts cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "deep/deep_text.h"
#include "deepview/deep_engine_view.h"
#include "deepview/deep_view.h"
#include "deepview/view_place.h"
#include "platform/headless/null_platform.h"
#include "platform/second_screen.h"

namespace orvane::bench {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

ViewPlace PlaceAt(const char* file, const char* zoom) {
    DeepText text;
    std::string error;
    const std::string path = std::string(ORVANE_SOURCE_DIR) + "/tests/data/deep/" + file;
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    if (!ParseLocationFile(contents.str(), text, error)) std::abort();
    text.zoom = zoom;
    return *ViewPlace::OfDeep(text, error);
}

// Rows taken and dropped.
struct NoSink final : DeepRowSink {
    bool Take(const DeepRows&) override { return true; }
};

// Milliseconds of the full picture `after` from the reference of the full picture `before`.
double FullReusing(const ViewPlace& before, const ViewPlace& after) {
    DeepRequest request;
    request.width = kWidth;
    request.height = kHeight;
    request.text = before.Deep();
    std::shared_ptr<const DeepReference> reference;
    NoSink sink;
    DeepControl control;
    RenderDeep(request, reference, sink, control);
    request.text = after.Deep();
    const auto start = std::chrono::steady_clock::now();
    DeepControl again;
    RenderDeep(request, reference, sink, again);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_DeepViewWheelNotch(benchmark::State& state, const char* file, const char* zoom) {
    const ViewPlace before = PlaceAt(file, zoom);
    const ViewPlace after = ZoomedAbout(before, kWidth, kHeight, 1200, 400, 1);
    ViewData data;
    data.Resize(static_cast<std::size_t>(kWidth) * kHeight, false);
    std::atomic<bool> stop{false};
    ViewProgress progress;
    double coarse = 0, full = 0, reference = 0, full_reusing = 0, coarse_table = 0,
           coarse_pixels = 0;
    bool reused = true;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        DeepEngineView engine;
        engine.Calculate(before, kWidth, kHeight, 1, data, stop, progress);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        engine.Calculate(after, kWidth, kHeight, DeepView::kCoarseStep, data, stop, progress);
        const Clock::time_point coarse_done = Clock::now();
        reused = reused && engine.last_stats().reference_reused;
        coarse_table += engine.last_stats().table_seconds * 1000;
        coarse_pixels += engine.last_stats().pixel_seconds * 1000;
        engine.Calculate(after, kWidth, kHeight, 1, data, stop, progress);
        const Clock::time_point full_done = Clock::now();
        coarse += std::chrono::duration<double, std::milli>(coarse_done - start).count();
        full += std::chrono::duration<double, std::milli>(full_done - coarse_done).count();
        reference += engine.last_stats().reference_seconds * 1000;
        // Against it, interleaved: the full picture from the reference of the picture before,
        // which the view gives up so that its counts are exactly its text's.
        state.PauseTiming();
        full_reusing += FullReusing(before, after);
        state.ResumeTiming();
    }
    state.counters["full_reference_ms"] = reference / static_cast<double>(state.iterations());
    state.counters["full_reusing_ms"] = full_reusing / static_cast<double>(state.iterations());
    const double n = static_cast<double>(state.iterations());
    state.counters["coarse_ms"] = coarse / n;
    state.counters["full_ms"] = full / n;
    state.counters["coarse_reused"] = reused ? 1 : 0;
    state.counters["coarse_table_ms"] = coarse_table / n;
    state.counters["coarse_pixels_ms"] = coarse_pixels / n;
}

// The view itself, as the user sees it: wheel notches typed into a screen of 1920 x 1080, the
// second timed from the event to the first frame that shows its coarse picture and to the first
// that shows the full one: the engine's pictures and everything the view does around them
// (buffers, colouring, drawing). The first notch makes the view's buffers, once in its life.
class TimingHost final : public SecondScreenHost {
  public:
    TimingHost(const DeepView& view, ViewEvent notch) : view_(view), notch_(notch) {}
    bool PollEvent(ViewEvent&) override { return false; }
    bool WaitEvent(ViewEvent& event) override {
        if (notches_ == 2) return false;
        ++notches_;
        event = notch_;
        before_ = view_.picture_place();
        start_ = Clock::now();
        coarse_ms = full_ms = -1;
        return true;
    }
    int width() const override { return kWidth; }
    int height() const override { return kHeight; }
    void Present(const std::uint32_t*, int, int) override {
        if (notches_ == 0) return;
        const Clock::time_point now = Clock::now();
        if (coarse_ms < 0 && !(view_.picture_place() == before_)) coarse_ms = Ms(now);
        if (full_ms < 0 && view_.has_picture()) full_ms = Ms(now);
    }
    std::string Clipboard() override { return {}; }
    void SetClipboard(const std::string&) override {}

    double coarse_ms = -1, full_ms = -1;

  private:
    using Clock = std::chrono::steady_clock;
    double Ms(Clock::time_point now) const {
        return std::chrono::duration<double, std::milli>(now - start_).count();
    }
    const DeepView& view_;
    ViewEvent notch_;
    int notches_ = 0;
    ViewPlace before_;
    Clock::time_point start_;
};

// The engine of the view without its middle picture, for the comparison.
class WithoutMiddle final : public ViewEngine {
  public:
    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override {
        return engine_.Calculate(place, width, height, step, data, stop, progress);
    }

  private:
    DeepEngineView engine_;
};

// Milliseconds to the coarse and to the full picture shown after the second notch.
std::pair<double, double> ScreenNotch(const ViewPlace& before, std::unique_ptr<ViewEngine> engine) {
    NullPlatform platform;
    DeepView view(platform, std::move(engine));
    view.Open(before);
    ViewEvent notch;
    notch.kind = ViewEvent::Kind::WheelUp, notch.x = 1200, notch.y = 400;
    TimingHost host(view, notch);
    view.Run(host);
    if (host.coarse_ms < 0 || host.full_ms < 0) std::abort();
    return {host.coarse_ms, host.full_ms};
}

void BM_DeepViewScreenNotch(benchmark::State& state, const char* file, const char* zoom) {
    const ViewPlace before = PlaceAt(file, zoom);
    double coarse = 0, full = 0, full_without_middle = 0;
    for (auto _ : state) {
        const auto [c, f] = ScreenNotch(before, std::make_unique<DeepEngineView>());
        coarse += c, full += f;
        // Interleaved with it: the same without the middle picture, which may take from the
        // full one what it gives the eye.
        state.PauseTiming();
        full_without_middle += ScreenNotch(before, std::make_unique<WithoutMiddle>()).second;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["coarse_shown_ms"] = coarse / n;
    state.counters["full_shown_ms"] = full / n;
    state.counters["full_shown_without_middle_ms"] = full_without_middle / n;
}

BENCHMARK_CAPTURE(BM_DeepViewScreenNotch, zoom_1e100, "5e113.kfr", "1e100")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_DeepViewScreenNotch, zoom_1e1000, "4e533.kfr", "1e1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_CAPTURE(BM_DeepViewWheelNotch, zoom_1e100, "5e113.kfr", "1e100")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_DeepViewWheelNotch, zoom_1e1000, "4e533.kfr", "1e1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
