// What the window costs a calculation: KeyPending per call (idle and while the picture changes
// after every call, as during a calculation, with the presents that brings), one present, and
// for comparison one empty SDL_PollEvent. Needs a display (run it under Xvfb, see
// bench/window_vs_headless.sh); without one every benchmark reports an error.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_window.h"

namespace orvane {
namespace {

bool OpenWindow(SdlPlatform& platform, benchmark::State& state) {
    if (platform.SetVideoMode(VideoMode::Graphics640x480x16)) return true;
    static std::string error;
    error = std::string("no window: ") + SDL_GetError();
    state.SkipWithError(error.c_str());
    return false;
}

void BM_KeyPendingIdle(benchmark::State& state) {
    SdlPlatform platform;
    if (!OpenWindow(platform, state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(platform.KeyPending());
}
BENCHMARK(BM_KeyPendingIdle);

// One pixel drawn before every call, as an engine draws a sample and then polls.
void BM_KeyPendingWhileDrawing(benchmark::State& state) {
    SdlPlatform platform;
    if (!OpenWindow(platform, state)) return;
    Screen& s = platform.screen();
    const long presents_before = platform.presents();
    const double seconds_before = platform.present_seconds();
    int x = 0;
    for (auto _ : state) {
        s.SetColor(x & 15);
        s.MoveTo(x % 640, 200);
        s.LineTo(x % 640, 200);
        ++x;
        benchmark::DoNotOptimize(platform.KeyPending());
    }
    state.counters["presents_per_s"] = benchmark::Counter(
        static_cast<double>(platform.presents() - presents_before), benchmark::Counter::kIsRate);
    state.counters["ms_per_present"] =
        platform.presents() > presents_before
            ? 1000 * (platform.present_seconds() - seconds_before) /
                  static_cast<double>(platform.presents() - presents_before)
            : 0;
}
BENCHMARK(BM_KeyPendingWhileDrawing)->MinTime(2.0);

// The same drawing without the poll: the difference to the above is what polling costs.
void BM_DrawingOnly(benchmark::State& state) {
    Screen s;
    int x = 0;
    for (auto _ : state) {
        s.SetColor(x & 15);
        s.MoveTo(x % 640, 200);
        s.LineTo(x % 640, 200);
        ++x;
        benchmark::DoNotOptimize(s.generation());
    }
}
BENCHMARK(BM_DrawingOnly);

void BM_Present(benchmark::State& state) {
    SdlWindow window;
    if (!window.Open()) {
        state.SkipWithError("no window (no display?)");
        return;
    }
    Screen s;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(SDL_GetRenderer(SDL_GetWindowFromID(1)), &info);
    state.SetLabel(info.name ? info.name : "?");
    for (auto _ : state) window.Present(s);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond);

void BM_EmptyPollEvent(benchmark::State& state) {
    SdlPlatform platform;
    if (!OpenWindow(platform, state)) return;
    SDL_Event event;
    for (auto _ : state) benchmark::DoNotOptimize(SDL_PollEvent(&event));
}
BENCHMARK(BM_EmptyPollEvent);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
