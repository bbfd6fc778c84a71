// SPDX-License-Identifier: MIT
// Colouring a 1920 x 1080 deep picture again from its data file (`orvane --recolour`: reading
// and expanding the OpenEXR file, colouring, writing the PNG) against writing that picture's
// PNG as the render does (colouring its rows, libpng, the file). The picture, "-0.75,0.1,8,2000"
// in smooth colours, is rendered once with its data file; then each round times both, one
// after the other, so that a busy machine weighs on both alike. Reported: the seconds of each,
// how long the recolouring's colouring waited for the data file's rows (rows_waited_s: they are
// expanded on a thread of their own a batch ahead), and the ratio (recolour_per_png), which
// should stay at 2 or below.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "colour/exr_data.h"
#include "deep/deep_engine.h"
#include "platform/headless/null_platform.h"
#include "render/colour_choice.h"
#include "render/deep_output.h"
#include "render/recolour.h"

namespace orvane::bench {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Keeps every row the engine gives, for writing the PNG from memory.
class KeepRows : public DeepRowSink {
  public:
    bool Take(const DeepRows& r) override {
        const std::size_t k = static_cast<std::size_t>(r.rows) * r.width;
        n.insert(n.end(), r.n, r.n + k);
        escaped.insert(escaped.end(), r.escaped, r.escaped + k);
        nf.insert(nf.end(), r.nf, r.nf + k);
        t.insert(t.end(), r.t, r.t + k);
        return true;
    }
    std::vector<std::uint32_t> n;
    std::vector<std::uint8_t> escaped;
    std::vector<float> nf, t;
};

void BM_RecolourAgainstWritingThePng(benchmark::State& state) {
    char dir_name[] = "/tmp/orvane-recolour-bench-XXXXXX";
    if (!mkdtemp(dir_name)) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string dir = dir_name;
    NullPlatform platform;
    std::string error;
    DeepText text;
    ParseDeepText("-0.75,0.1,8,2000,colour=smooth", text, error);
    Colouring colouring = *ColouringFromOptions(text.options, error);

    DeepOutputSetup setup;
    setup.width = kWidth;
    setup.height = kHeight;
    setup.text = text;
    setup.colouring = colouring;
    setup.data = dir + "/d.exr";
    setup.exr = orvane_exr_codec();
    KeepRows rows;
    {
        std::unique_ptr<DeepOutput> out = DeepOutput::Create(platform, setup, &rows, error);
        DeepRequest request;
        request.text = text;
        request.width = kWidth;
        request.height = kHeight;
        request.wants = out->wants();
        std::shared_ptr<const DeepReference> reference;
        DeepControl control;
        if (RenderDeep(request, reference, *out, control) != DeepOutcome::Done ||
            !out->Finish(error)) {
            state.SkipWithError("the picture could not be rendered");
            return;
        }
    }
    setup.data.clear();
    setup.png = dir + "/direct.png";
    DeepRows all;
    all.rows = kHeight;
    all.width = kWidth;
    all.n = rows.n.data();
    all.escaped = rows.escaped.data();
    all.nf = rows.nf.data();
    all.t = rows.t.data();

    RecolourOptions recolour;
    recolour.data = dir + "/d.exr";
    recolour.out = dir + "/again.png";
    recolour.exr = orvane_exr_codec();
    double png_seconds = 0, recolour_seconds = 0, read_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<DeepOutput> out = DeepOutput::Create(platform, setup, nullptr, error);
        if (!out || !out->Take(all) || !out->Finish(error)) {
            state.SkipWithError("the PNG could not be written");
            break;
        }
        const auto written = std::chrono::steady_clock::now();
        RecolourStats stats;
        if (RunRecolour(recolour, platform, &stats) != 0) {
            state.SkipWithError("recolouring failed");
            break;
        }
        const double png = std::chrono::duration<double>(written - start).count();
        png_seconds += png;
        recolour_seconds += stats.seconds;
        read_seconds += stats.read_seconds;
        state.SetIterationTime(png + stats.seconds);
    }
    std::filesystem::remove_all(dir);
    const double rounds = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["png_s"] = png_seconds / rounds;
    state.counters["recolour_s"] = recolour_seconds / rounds;
    state.counters["rows_waited_s"] = read_seconds / rounds;
    state.counters["recolour_per_png"] = png_seconds > 0 ? recolour_seconds / png_seconds : 0;
}

BENCHMARK(BM_RecolourAgainstWritingThePng)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace
}  // namespace orvane::bench

BENCHMARK_MAIN();
