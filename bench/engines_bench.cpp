// The four engines on whole pictures, from the first sample to the bell, drawing included:
// the default picture, and the largest size and iteration limit (PIXS 650, ITER 254) on three
// windows: W1 the whole default window, W2 a window mostly inside the Mandelbrot set, W3 the
// default window with the default Julia constant. Reports samples and iterations per second;
// an iteration is one step of z, so a picture's iterations are the sum of its counts.
#include <benchmark/benchmark.h>

#include <numeric>

#include "calc/engines.h"
#include "core/buffers.h"
#include "core/derive.h"
#include "core/main_loop.h"
#include "core/panel_frame.h"
#include "null_platform.h"

namespace orvane::bench {
namespace {

struct Window {
    float ulcx, ulcy, sqsw;
    int pixs, iter;
};

constexpr Window kDefault{-2.0f, 2.0f, 4.0f, 120, 150};
constexpr Window kW1{-2.0f, 2.0f, 4.0f, 650, 254};
constexpr Window kW2{-0.75f, 0.25f, 0.5f, 650, 254};
constexpr Window kW3 = kW1;  // with the Julia engines' default constant

using Engine = void (*)(Program&);

void BM_Engine(benchmark::State& state, Engine engine, Window w) {
    NullPlatform platform;
    Program p(platform);
    StartUp(p);
    Params& a = p.params;
    a.ULCX = w.ulcx, a.ULCY = w.ulcy, a.SQSW = w.sqsw;
    a.PIXS = static_cast<std::int16_t>(w.pixs);
    a.ITER = static_cast<std::uint8_t>(w.iter);
    InitDerived(p);
    DeriveWindow(p);
    a.setup_altered = 1;
    if (!EnsureBuffers(p)) {
        state.SkipWithError("no buffers");
        return;
    }
    SetImageArea(p);
    CalcState& c = p.calc;
    for (auto _ : state) {
        // The start state of a new image, as EnsureBuffers leaves it.
        c.resume_row = 1, c.resume_col = 1;
        c.resume_x = a.ULCX, c.resume_y = a.ULCY;
        c.resume_index = 0, c.pixel_count = 0, c.calc_done = 0;
        engine(p);
        benchmark::DoNotOptimize(p.IterBuffer->data());
    }
    const double iterations = std::accumulate(p.IterBuffer->begin(), p.IterBuffer->end(), 0.0);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(w.pixs) * w.pixs,
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["iterations/s"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_Engine, MandelbrotFixed / default, CalcMandelbrotFixed, kDefault);
BENCHMARK_CAPTURE(BM_Engine, MandelbrotFixed / W1, CalcMandelbrotFixed, kW1);
BENCHMARK_CAPTURE(BM_Engine, MandelbrotFixed / W2, CalcMandelbrotFixed, kW2);
BENCHMARK_CAPTURE(BM_Engine, MandelbrotFloat / default, CalcMandelbrotFloat, kDefault);
BENCHMARK_CAPTURE(BM_Engine, MandelbrotFloat / W1, CalcMandelbrotFloat, kW1);
BENCHMARK_CAPTURE(BM_Engine, MandelbrotFloat / W2, CalcMandelbrotFloat, kW2);
BENCHMARK_CAPTURE(BM_Engine, JuliaFixed / default, CalcJuliaFixed, kDefault);
BENCHMARK_CAPTURE(BM_Engine, JuliaFixed / W3, CalcJuliaFixed, kW3);
BENCHMARK_CAPTURE(BM_Engine, JuliaFloat / default, CalcJuliaFloat, kDefault);
BENCHMARK_CAPTURE(BM_Engine, JuliaFloat / W3, CalcJuliaFloat, kW3);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
