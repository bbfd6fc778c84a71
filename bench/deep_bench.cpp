// SPDX-License-Identifier: MIT
// Deep pictures at 1920 x 1080 on every core: the three locations of tests/data/deep (1e50,
// 5e113, 4e533), each reported with the seconds of its phases (reference orbit, approximation
// table, pixels) and of the whole, and its effective iterations per second (the sum of the
// counts over the whole time) set against the rate of the straightforward loop in double
// (z := z^2 + c for every pixel, no reference, no table) on the same cores, measured in the
// same run just before each render. The pixels' loop of each vector width is measured on 5e113,
// and every pixels' loop alone (the one-pixel loop, pixels in flight, each width) on sampled rows
// of each location, in processor seconds (BM_DeepPixelLoops*).
// For comparison: an open-source CPU renderer with 15 threads took 1e50 4.9 s, 5e113 1.0 s and
// 4e533 4.7 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "calc/row_counts.h"
#include "calc/worker_thread.h"
#include "deep/bla.h"
#include "deep/deep_engine.h"
#include "deep/deep_orbit.h"
#include "deep/lanes.h"
#include "deep/pixels_in_flight.h"

namespace orvane::bench {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

DeepText Location(const char* file) {
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/tests/data/deep/" + file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    DeepText t;
    std::string error;
    ParseLocationFile(ss.str(), t, error);
    return t;
}

class DiscardingSink : public DeepRowSink {
  public:
    bool Take(const DeepRows&) override { return true; }
};

// The straightforward loop's iterations per second on `threads` threads: rows of a picture at
// the boundary near -0.75 + 0.1i, every pixel iterated in double, for about half a second.
double PlainRate(int threads) {
    constexpr int kIter = 20000, kSide = 512;
    std::atomic<int> next{0};
    std::atomic<long long> iterations{0};
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&] {
        long long local = 0;
        for (int j; (j = next.fetch_add(1)) < kSide;) {
            const double ci = 0.1 + (j - kSide / 2) * 1e-5;
            for (int i = 0; i < kSide; ++i) {
                const double cr = -0.75 + (i - kSide / 2) * 1e-5;
                double zr = cr, zi = ci;
                int n = 1;
                for (; n < kIter && zr * zr + zi * zi <= 4.0; ++n) {
                    const double t = zr * zr - zi * zi + cr;
                    zi = 2 * zr * zi + ci;
                    zr = t;
                }
                local += n;
            }
        }
        iterations += local;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(iterations.load()) / seconds;
}

void Render(benchmark::State& state, const char* file, std::optional<VectorWidth> width) {
    const int threads = UsableCpus();
    DeepRequest request;
    request.text = Location(file);
    request.width = kWidth, request.height = kHeight;
    request.vector_width = width;
    if (width && !WidthSupported(*width)) {
        state.SkipWithError("this processor lacks the width");
        return;
    }
    double plain = 0;
    DeepStats stats;
    for (auto _ : state) {
        plain = PlainRate(threads);
        DiscardingSink sink;
        DeepControl control;
        std::shared_ptr<const DeepReference> reference;
        const auto start = std::chrono::steady_clock::now();
        if (RenderDeep(request, reference, sink, control, &stats) != DeepOutcome::Done) {
            state.SkipWithError("render failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double whole = stats.reference_seconds + stats.table_seconds + stats.pixel_seconds;
    const double rate = static_cast<double>(stats.count_sum) / whole;
    state.counters["reference_s"] = stats.reference_seconds;
    state.counters["table_s"] = stats.table_seconds;
    state.counters["pixels_s"] = stats.pixel_seconds;
    state.counters["whole_s"] = whole;
    state.counters["iter_per_s"] = rate;
    state.counters["plain_iter_per_s"] = plain;
    state.counters["times_plain"] = plain > 0 ? rate / plain : 0;
    state.SetLabel(std::string(file) + ", " + std::to_string(threads) + " threads, " +
                   (width ? WidthName(*width) : "default loop"));
}

void BM_Deep1e50(benchmark::State& s) {
    Render(s, "1e50.kfr", std::nullopt);
}
void BM_Deep5e113(benchmark::State& s) {
    Render(s, "5e113.kfr", std::nullopt);
}
void BM_Deep4e533(benchmark::State& s) {
    Render(s, "4e533.kfr", std::nullopt);
}
void BM_Deep5e113Width(benchmark::State& s) {
    Render(s, "5e113.kfr", static_cast<VectorWidth>(s.range(0)));
}

// The pixels' loops apart from the rest: a location's reference and table for 1920 x 1080, then
// every kSampleEvery-th row of its picture on every core with each loop in turn, round after
// round, so that a busy machine slows every loop alike. Reports each loop's best round in
// processor seconds, summed over the threads.
constexpr int kSampleEvery = 9, kLoopRounds = 3;

struct Sample {
    std::shared_ptr<const DeepReference> reference;
    DeepGrid grid;
    std::unique_ptr<TableIndex> index;
    LaneTask task;  // without its pixels
};

bool MakeSample(const DeepText& text, Sample& sample) {
    DeepRequest request;
    request.text = text;
    request.width = kWidth, request.height = kHeight;
    request.threads = 1;
    DiscardingSink sink;
    DeepControl control;
    // Stopped once the pixels begin: the reference and its table are made by then.
    control.pause_point = [&](std::string_view name) {
        if (name == "deep-pixels") control.RequestStop();
    };
    RenderDeep(request, sample.reference, sink, control);
    if (!sample.reference) return false;
    const DeepOrbit& orbit = sample.reference->orbit();
    sample.grid = MakeDeepGrid(orbit, text, kWidth, kHeight);
    sample.index = std::make_unique<TableIndex>(sample.reference->table());
    LaneTask& t = sample.task;
    t.orbit = {orbit.zr.data(),      orbit.zi.data(),   orbit.length,
               orbit.tiny_at.data(), orbit.tiny.data(), orbit.tiny.size()};
    t.table = sample.index->View(sample.grid.d);
    t.iter = text.iter;
    return true;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor seconds (the threads' own, which other programs on a busy machine disturb less than
// the time on the clock) for the sampled rows with `counter` on `threads` threads; the sum of
// their counts.
double TimeSample(const Sample& sample, LaneCounter counter, int threads, std::uint64_t& sum) {
    const DeepGrid& g = sample.grid;
    std::atomic<int> next{0};
    std::atomic<std::uint64_t> total{0};
    std::mutex mutex;
    double cpu = 0;
    const auto work = [&] {
        const double begin = ThreadSeconds();
        std::vector<Wide> dc(static_cast<std::size_t>(g.width));
        std::vector<DeepPixel> out(dc.size());
        std::uint64_t local = 0;
        for (int j; (j = next.fetch_add(kSampleEvery)) < g.height;) {
            const Wide dci = g.dim + Wide::FromDouble(-((j + 0.5) - g.height * 0.5), 0) * g.d;
            for (int i = 0; i < g.width; ++i) {
                const double x = (i + 0.5) - g.width * 0.5;
                dc[static_cast<std::size_t>(i)] =
                    Complex(g.dre + Wide::FromDouble(x, 0) * g.d, dci);
            }
            LaneTask task = sample.task;
            task.count = g.width, task.dc = dc.data(), task.out = out.data();
            counter(task);
            for (const DeepPixel& p : out) local += p.n;
        }
        total += local;
        const std::lock_guard lock(mutex);
        cpu += ThreadSeconds() - begin;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    sum = total.load();
    return cpu;
}

struct NamedLoop {
    const char* name;
    LaneCounter counter;
    std::optional<VectorWidth> needs;
};

void PixelLoops(benchmark::State& state, const char* file) {
    Sample sample;
    if (!MakeSample(Location(file), sample)) {
        state.SkipWithError("no reference");
        return;
    }
    const NamedLoop loops[] = {
        {"one_by_one", CountPixelsOneByOne, std::nullopt},
        {"in_flight_1", CountPixelsInFlight<1>, std::nullopt},
        {"in_flight_2", CountPixelsInFlight<2>, std::nullopt},
        {"in_flight_3", CountPixelsInFlight<3>, std::nullopt},
        {"in_flight_4", CountPixelsInFlight<4>, std::nullopt},
        {"in_flight_6", CountPixelsInFlight<6>, std::nullopt},
        {"in_flight_8", CountPixelsInFlight<8>, std::nullopt},
        {"sse2", CountLanesSse2, VectorWidth::Lanes128},
        {"avx2", CountLanesAvx2, VectorWidth::Avx2},
        {"avx512", CountLanesAvx512, VectorWidth::Avx512},
    };
    const int threads = UsableCpus();
    std::vector<double> best(std::size(loops), 1e300);
    std::uint64_t first_sum = 0;
    for (auto _ : state) {
        for (int round = 0; round < kLoopRounds; ++round) {
            for (std::size_t k = 0; k < std::size(loops); ++k) {
                if (loops[k].needs && !WidthSupported(*loops[k].needs)) continue;
                std::uint64_t sum = 0;
                best[k] = std::min(best[k], TimeSample(sample, loops[k].counter, threads, sum));
                if (k == 0) first_sum = sum;
                if (sum != first_sum) state.SkipWithError("a loop counted otherwise");
            }
        }
    }
    for (std::size_t k = 0; k < std::size(loops); ++k) {
        if (best[k] < 1e300) state.counters[std::string(loops[k].name) + "_cpu_s"] = best[k];
    }
    state.SetLabel(std::string(file) + ", every " + std::to_string(kSampleEvery) + "th row, " +
                   std::to_string(threads) + " threads, best of " + std::to_string(kLoopRounds));
}

void BM_DeepPixelLoops1e50(benchmark::State& s) {
    PixelLoops(s, "1e50.kfr");
}
void BM_DeepPixelLoops5e113(benchmark::State& s) {
    PixelLoops(s, "5e113.kfr");
}
void BM_DeepPixelLoops4e533(benchmark::State& s) {
    PixelLoops(s, "4e533.kfr");
}

BENCHMARK(BM_Deep1e50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Deep5e113)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Deep4e533)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Deep5e113Width)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DeepPixelLoops1e50)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeepPixelLoops5e113)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeepPixelLoops4e533)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
