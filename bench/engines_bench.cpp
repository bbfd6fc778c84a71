// SPDX-License-Identifier: MIT
// The engines' arithmetic and the engines on whole pictures, in one run: the straightforward
// kernel (the baseline: one sample at a time, its values kept in CalcState, as the plain engines
// do) against the production engines' vector loops on one thread and on every core, on
//   W1 the default window at PIXS 650, ITER 254;
//   W2 a window mostly inside the Mandelbrot set (ULCX -0.75, ULCY 0.25, SQSW 0.5), same size;
//   W3 the default window with the Julia engines' default constant, same size;
//   W4 the defaults (PIXS 120, ITER 150).
// An iteration is one step of z, so a picture's iterations are the sum of its counts.
//   Kernel/...  the counts of every sample of the picture, nothing else (the engine time);
//   Engine/...  the whole calculation as the program runs it: the scan from the first sample to
//               the bell, every count stored, drawn and followed by a poll on the main thread.
// After the benchmarks a table gives the ratios to the baseline and the time per picture, each
// figure the fastest of a few repetitions, and the end-to-end time of the binary on W1 and W2
// (`orvane --headless --picture ...`, process start to exit, the best of 7) against the
// all-core engine time.
// Last, the processor time the engine's threads take: per picture of PIXS 20 calculated again
// and again on every core, and in the 5 seconds after a picture, while the program waits.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench_picture.h"
#include "calc/accelerator.h"
#include "calc/engines.h"
#include "calc/fixed_kernels.h"
#include "calc/float_kernels.h"
#include "calc/staged_scan.h"
#include "platform/headless/null_platform.h"
#include "ui/main_loop.h"

extern char** environ;

namespace orvane::bench {
namespace {

struct Window {
    const char* name;
    float ulcx, ulcy, sqsw;
    int pixs, iter;
};

constexpr Window kW1{"W1", -2.0f, 2.0f, 4.0f, 650, 254};
constexpr Window kW2{"W2", -0.75f, 0.25f, 0.5f, 650, 254};
constexpr Window kW3{"W3", -2.0f, 2.0f, 4.0f, 650, 254};
constexpr Window kW4{"W4", -2.0f, 2.0f, 4.0f, 120, 150};

using Engine = void (*)(Program&);

struct EngineChoice {
    const char* name;
    int set, calc;
    Engine straight, production;
};

constexpr EngineChoice kMandelbrotFixed{"MandelbrotFixed", 0, 0, StraightMandelbrotFixed,
                                        CalcMandelbrotFixed};
constexpr EngineChoice kMandelbrotFloat{"MandelbrotFloat", 0, 1, StraightMandelbrotFloat,
                                        CalcMandelbrotFloat};
constexpr EngineChoice kJuliaFixed{"JuliaFixed", 1, 0, StraightJuliaFixed, CalcJuliaFixed};
constexpr EngineChoice kJuliaFloat{"JuliaFloat", 1, 1, StraightJuliaFloat, CalcJuliaFloat};

// A program set up for picture `w` in engine `e`, at the start state of a new image, with
// `threads` calculation threads (0: every core). The threads start with the program, so the
// count is set before StartUp.
struct Setup {
    NullPlatform platform;
    Program p{platform};
    bool ok = false;
    Setup(const EngineChoice& e, const Window& w, int threads = 0) {
        p.calc_threads = threads;
        StartUp(p);
        ok = SetUpPicture(p, {e.set, e.calc, w.ulcx, w.ulcy, w.sqsw, w.pixs, w.iter});
    }
};

EngineKind KindOf(const EngineChoice& e) {
    if (e.set == 0) return e.calc == 1 ? EngineKind::MandelbrotFloat : EngineKind::MandelbrotFixed;
    return e.calc == 1 ? EngineKind::JuliaFloat : EngineKind::JuliaFixed;
}

// The baseline: the straight scan's arithmetic and coordinates, the kernel on CalcState.
template <class Kernel>
void StraightCounts(Program& p, std::uint8_t* counts) {
    const Params& a = p.params;
    CalcState& c = p.calc;
    Kernel::Entry(p);
    c.row_y = a.ULCY;
    for (int r = 0; r < a.PIXS; ++r, c.row_y = c.row_y - a.INFL) {
        Kernel::RowStart(p);
        c.cur_x = a.ULCX;
        for (int k = 0; k < a.PIXS; ++k, c.cur_x = c.cur_x + a.INFL) {
            Kernel::Sample(p);
            *counts++ = c.iter_count;
        }
    }
}

void StraightCounts(const EngineChoice& e, Program& p, std::uint8_t* counts) {
    switch (KindOf(e)) {
        case EngineKind::MandelbrotFloat:
            StraightCounts<MandelbrotFloatKernel>(p, counts);
            break;
        case EngineKind::MandelbrotFixed:
            StraightCounts<MandelbrotFixedKernel>(p, counts);
            break;
        case EngineKind::JuliaFloat:
            StraightCounts<JuliaFloatKernel>(p, counts);
            break;
        case EngineKind::JuliaFixed:
            StraightCounts<JuliaFixedKernel>(p, counts);
            break;
    }
}

// threads: 0 for the baseline, else the production loops' thread count, in `width`.
void BM_Kernel(benchmark::State& state, EngineChoice e, Window w, int threads, VectorWidth width) {
    Setup s(e, w, 1);  // its own accelerator below does the work
    if (!s.ok) {
        state.SkipWithError("no buffers");
        return;
    }
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(w.pixs) * w.pixs), counts;
    StraightCounts(e, s.p, expected.data());
    std::unique_ptr<CalcAccelerator> acc;
    const JobKey start = JobAt(s.p, KindOf(e));
    auto picture = [&] {
        if (threads == 0) {
            StraightCounts(e, s.p, counts.data());
            return;
        }
        acc->Begin(start);
        for (int i = 0; i < w.pixs; ++i) {
            std::copy_n(acc->Row(i), w.pixs, counts.begin() + static_cast<long>(i) * w.pixs);
        }
    };
    counts.resize(expected.size());
    if (threads != 0) {
        acc = std::make_unique<CalcAccelerator>(threads, width);
        state.SetLabel(WidthName(acc->width()));
    }
    picture();
    if (counts != expected) {
        state.SkipWithError("counts differ from the straightforward kernel");
        return;
    }
    for (auto _ : state) {
        picture();
        benchmark::DoNotOptimize(counts.data());
    }
    const double iterations = std::accumulate(expected.begin(), expected.end(), 0.0);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(w.pixs) * w.pixs,
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["iterations/s"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsIterationInvariantRate);
}

// threads: 0 for the baseline, else the production engine's thread count.
void BM_Engine(benchmark::State& state, EngineChoice e, Window w, int threads) {
    Setup s(e, w, threads);
    if (!s.ok) {
        state.SkipWithError("no buffers");
        return;
    }
    Program& p = s.p;
    const Engine engine = threads == 0 ? e.straight : e.production;
    auto picture = [&] {
        RestartPicture(p);
        engine(p);
    };
    picture();  // starts the worker threads outside the timing
    for (auto _ : state) {
        picture();
        benchmark::DoNotOptimize(p.IterBuffer->data());
    }
    const double iterations = std::accumulate(p.IterBuffer->begin(), p.IterBuffer->end(), 0.0);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(w.pixs) * w.pixs,
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["iterations/s"] =
        benchmark::Counter(iterations, benchmark::Counter::kIsIterationInvariantRate);
    if (p.accelerator) state.SetLabel(WidthName(p.accelerator->width()));
}

// The narrower widths' loops on one thread: the SSE2 loops are the browser edition's loops,
// natively, and each width's own tuning is measured here.
struct NarrowWidth {
    const char* variant;
    VectorWidth width;
};
constexpr NarrowWidth kNarrowWidths[] = {{"1 thread avx2", VectorWidth::Avx2},
                                         {"1 thread sse2", VectorWidth::Lanes128}};

// Each benchmark runs this many times; the table takes the fastest.
constexpr int kRepetitions = 3;

int AllThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Case {
    Window w;
    EngineChoice e;
};
const Case kCases[] = {
    {kW1, kMandelbrotFixed}, {kW1, kMandelbrotFloat}, {kW2, kMandelbrotFixed},
    {kW2, kMandelbrotFloat}, {kW3, kJuliaFixed},      {kW3, kJuliaFloat},
    {kW4, kMandelbrotFixed}, {kW4, kMandelbrotFloat}, {kW4, kJuliaFixed},
    {kW4, kJuliaFloat},
};

std::string Name(const Case& c, const char* variant) {
    return std::string(c.w.name) + "/" + c.e.name + "/" + variant;
}

struct Result {
    double iterations_per_s = 0, samples_per_s = 0, seconds = 0;
};

// Keeps every run's figures for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, Result> results;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) continue;
            Result r;
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : static_cast<double>(it->second.value);
            };
            r.iterations_per_s = counter("iterations/s");
            r.samples_per_s = counter("samples/s");
            r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = run.benchmark_name();
            for (const char* suffix : {"/min_time", "/repeats", "/real_time"}) {
                name = name.substr(0, name.find(suffix));
            }
            // The fastest repetition: on a shared machine the others measure the neighbours.
            auto [it, fresh] = results.emplace(name, r);
            if (!fresh && r.seconds < it->second.seconds) it->second = r;
        }
    }
};

// Seconds from the start of `args` to its exit; the best of `runs`.
double ProcessSeconds(const std::vector<std::string>& args, int runs) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        best = std::min(best, s);
    }
    return best;
}

void PrintRatios(const std::map<std::string, Result>& results, const char* what,
                 const char* title) {
    const int all = AllThreads();
    const std::string all_name = std::to_string(all) + " threads";
    std::printf("\n%s\n", title);
    std::printf("%-3s %-16s %11s | %11s %7s | %11s %7s | %9s %9s %9s\n", "", "engine", "base Git/s",
                "1 thr Git/s", "ratio", (std::to_string(all) + " thr Git/s").c_str(), "ratio",
                "base ms", "1 thr ms", "all ms");
    for (const Case& c : kCases) {
        const std::string prefix = std::string(what) + "/";
        if (!results.count(prefix + Name(c, "baseline")) ||
            !results.count(prefix + Name(c, "1 thread")) ||
            !results.count(prefix + Name(c, all_name.c_str()))) {
            continue;  // filtered out
        }
        const Result& base = results.at(prefix + Name(c, "baseline"));
        const Result& one = results.at(prefix + Name(c, "1 thread"));
        const Result& every = results.at(prefix + Name(c, all_name.c_str()));
        std::printf("%-3s %-16s %11.3f | %11.3f %6.1fx | %11.3f %6.1fx | %9.2f %9.2f %9.2f\n",
                    c.w.name, c.e.name, base.iterations_per_s / 1e9, one.iterations_per_s / 1e9,
                    one.iterations_per_s / base.iterations_per_s, every.iterations_per_s / 1e9,
                    every.iterations_per_s / base.iterations_per_s, base.seconds * 1e3,
                    one.seconds * 1e3, every.seconds * 1e3);
    }
}

void PrintTable(const std::map<std::string, Result>& results) {
    const int all = AllThreads();
    const std::string all_name = std::to_string(all) + " threads";
    PrintRatios(results, "Kernel",
                (std::string("Counts only (engine time): production vector loops (") +
                 WidthName(BestWidth()) + ") against the straightforward kernel")
                    .c_str());
    PrintRatios(results, "Engine",
                "Whole calculation with store, draw and poll per sample on the main thread:");
    for (const NarrowWidth& n : kNarrowWidths) {
        std::printf("\nThe %s loops on one thread, counts only:\n", WidthName(n.width));
        for (const Case& c : kCases) {
            const std::string name = "Kernel/" + Name(c, n.variant);
            if (!results.count(name)) continue;
            std::printf("%-3s %-16s %8.2f ms  %7.3f Git/s\n", c.w.name, c.e.name,
                        results.at(name).seconds * 1e3, results.at(name).iterations_per_s / 1e9);
        }
    }
    std::printf(
        "\nEnd to end: orvane --headless --picture ..., start to exit, best of 7, "
        "against the engine time on %d threads:\n",
        all);
    for (const Case& c : kCases) {
        if (c.w.name != kW1.name && c.w.name != kW2.name) continue;
        if (!results.count("Kernel/" + Name(c, all_name.c_str())) ||
            !results.count("Engine/" + Name(c, all_name.c_str()))) {
            continue;
        }
        char picture[128];
        std::snprintf(picture, sizeof picture, "%d,%d,%g,%g,%g,%d,%d", c.e.set, c.e.calc, c.w.ulcx,
                      c.w.ulcy, c.w.sqsw, c.w.pixs, c.w.iter);
        const double e2e = ProcessSeconds({ORVANE_BINARY, "--headless", "--picture", picture}, 7);
        const double engine = results.at("Kernel/" + Name(c, all_name.c_str())).seconds;
        const double scan = results.at("Engine/" + Name(c, all_name.c_str())).seconds;
        std::printf(
            "%-3s %-16s end to end %7.2f ms, engine %7.2f ms, ratio %5.2f (whole calculation "
            "in process %7.2f ms)\n",
            c.w.name, c.e.name, e2e * 1e3, engine * 1e3, e2e / engine, scan * 1e3);
    }
}

// Processor time of this whole process, every thread's, in seconds: the scheduler's own
// account (getrusage's figures are that account split by the clock ticks each thread was seen
// in, and jump by ticks).
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void PrintProcessorTime() {
    const int all = AllThreads();
    std::printf("\nProcessor time of the engine's threads on %d threads:\n", all);
    {
        Setup s(kMandelbrotFixed, Window{"PIXS 20", -2.0f, 2.0f, 4.0f, 20, 254}, all);
        if (!s.ok) return;
        auto picture = [&] {
            RestartPicture(s.p);
            CalcMandelbrotFixed(s.p);
        };
        picture();
        constexpr int kPictures = 2000;
        const double cpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPictures; ++i) picture();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "PIXS 20, calculated again: %.3f ms of processor time per picture, %.3f ms "
            "of wall time\n",
            (ProcessCpuSeconds() - cpu) / kPictures * 1e3, wall / kPictures * 1e3);
    }
    // The picture calculated again once the threads are up, as a picture loaded and then
    // calculated again: its threads' start is not the program's waiting.
    Setup s(kMandelbrotFixed, kW1, all);
    if (!s.ok) return;
    for (int i = 0; i < 2; ++i) {
        RestartPicture(s.p);
        CalcMandelbrotFixed(s.p);
        if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The workers spin a while for a picture that follows at once, then sleep.
    const double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double spun = ProcessCpuSeconds() - cpu;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double idle = ProcessCpuSeconds() - cpu - spun;
    std::printf(
        "W1 finished, the program waiting: %.3f ms of processor time in the first 10 ms, "
        "%.3f ms in the 5 s after (%.4f%%)\n",
        spun * 1e3, idle * 1e3, idle / 5 * 100);
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
    using namespace orvane::bench;
    const int all = AllThreads();
    const std::string all_name = std::to_string(all) + " threads";
    for (const Case& c : kCases) {
        auto settings = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
        };
        for (auto [variant, threads] :
             {std::pair<std::string, int>{"baseline", 0}, {"1 thread", 1}, {all_name, all}}) {
            settings(benchmark::RegisterBenchmark(("Kernel/" + Name(c, variant.c_str())).c_str(),
                                                  BM_Kernel, c.e, c.w, threads,
                                                  orvane::BestWidth()));
            settings(benchmark::RegisterBenchmark(("Engine/" + Name(c, variant.c_str())).c_str(),
                                                  BM_Engine, c.e, c.w, threads));
        }
        // The narrower widths on one thread, on the 650 x 650 pictures; a width the processor
        // lacks is left out.
        for (const NarrowWidth& n : kNarrowWidths) {
            if (c.w.name == kW4.name || !orvane::WidthSupported(n.width) ||
                n.width == orvane::BestWidth()) {
                continue;
            }
            settings(benchmark::RegisterBenchmark(("Kernel/" + Name(c, n.variant)).c_str(),
                                                  BM_Kernel, c.e, c.w, 1, n.width));
        }
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter.results);
    PrintProcessorTime();
    benchmark::Shutdown();
}
