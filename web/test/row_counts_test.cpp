// SPDX-License-Identifier: MIT
// The browser edition's vector loops (WebAssembly SIMD, src/calc/row_counts_wasm.cpp) against
// the scalar kernel, run under node: the counts of every engine on random stretches of any
// length, with zeros of both signs, subnormals, infinities and NaN among the coordinates, every
// kind of escape value and iteration limits from 1 to 255; and the rows whose imaginary
// constant is (nearly) zero, which take a path of their own, at the full iteration limit.
#include "calc/row_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "calc/fixed.h"

namespace orvane::test {
namespace {

const float kSpecials[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -1e-30f,
                           1e-20f,
                           2.0f,
                           -2.0f,
                           181.02f,
                           40000.0f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};

TEST(WasmRowCounts, TheBrowsersWidthIsTheVectorLoops) {
    EXPECT_TRUE(WidthSupported(VectorWidth::Sse2));
    EXPECT_EQ(BestWidth(), VectorWidth::Sse2);
    EXPECT_NE(RowCounterFor(VectorWidth::Sse2), &CountRowScalar);
}

TEST(WasmRowCounts, CountsAsTheScalarKernelOnRandomStretches) {
    std::mt19937 rng(11);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    const RowCounter count = RowCounterFor(VectorWidth::Sse2);
    for (int round = 0; round < 1200; ++round) {
        RowInput in;
        in.kind = static_cast<EngineKind>(round % 4);
        in.iter = static_cast<std::uint8_t>(round % 7 == 0 ? 1 + round % 3 : 1 + rng() % 255);
        const int comp = round % 3 == 0 ? 4 : static_cast<int>(1 + rng() % 32000);
        in.comp = comp;
        in.comp_fix = ToFixed(static_cast<float>(comp));
        in.conx = static_cast<float>(uniform(-1.6, 0.6));
        in.cony = round % 8 == 2 ? kSpecials[round % 5] : static_cast<float>(uniform(-1.1, 1.1));
        in.conx_fix = ToFixed(in.conx), in.cony_fix = ToFixed(in.cony);
        // Every length around the lane and group counts, then up to past one chunk of samples.
        const int n = round < 40 ? round : static_cast<int>(rng() % 1400);
        std::vector<float> xs(n);
        std::vector<std::int32_t> xs_fix(n);
        const double scale = round % 5 == 0 ? 200.0 : 2.2;
        for (int k = 0; k < n; ++k) {
            xs[k] = rng() % 23 == 0 ? kSpecials[rng() % std::size(kSpecials)]
                                    : static_cast<float>(uniform(-scale, scale));
            xs_fix[k] = ToFixed(xs[k]);
        }
        in.xs = xs.data(), in.xs_fix = xs_fix.data(), in.count = n;
        in.y = round % 11 == 0 ? kSpecials[round % std::size(kSpecials)]
                               : static_cast<float>(uniform(-1.5, 1.5));
        in.y_fix = ToFixed(in.y);
        std::vector<std::uint8_t> expected(n + 1, 0xEE), got(n + 1, 0xEE);
        CountRowScalar(in, expected.data());
        count(in, got.data());
        ASSERT_EQ(got, expected) << "round " << round << " kind " << round % 4 << " ITER "
                                 << int(in.iter) << " COMP " << comp << " count " << n;
    }
}

TEST(WasmRowCounts, RowsWithAZeroImaginaryConstantCountAsTheScalarKernel) {
    struct Case {
        EngineKind kind;
        float conx, cony;
        double ulcy, infl;
        int rows;
    };
    const Case cases[] = {
        {EngineKind::JuliaFloat, -1.3f, 0.0f, 1.6 - 3.2 * 210 / 650, 3.2 / 650, 50},
        {EngineKind::JuliaFloat, -0.75f, -0.0f, 2.0, 0.1, 40},
        {EngineKind::JuliaFloat, 0.25f, 1e-30f, 2.0, 0.1, 40},
        {EngineKind::JuliaFloat, -0.12f, 1e-7f, 2.0, 0.1, 40},
        // The Mandelbrot rows through the real axis.
        {EngineKind::MandelbrotFloat, 0, 0, 2e-6, 1e-7, 40}};
    constexpr int kSamples = 650;
    std::vector<float> xs(kSamples);
    std::vector<std::int32_t> xs_fix(kSamples);
    for (int k = 0; k < kSamples; ++k) {
        xs[k] = static_cast<float>(-2.0 + 4.0 * k / kSamples);
        xs_fix[k] = ToFixed(xs[k]);
    }
    const RowCounter count = RowCounterFor(VectorWidth::Sse2);
    for (const Case& c : cases) {
        for (int row = 0; row < c.rows; ++row) {
            RowInput in;
            in.kind = c.kind;
            in.iter = 255;
            in.comp = 4;
            in.conx = c.conx, in.cony = c.cony;
            in.xs = xs.data(), in.xs_fix = xs_fix.data(), in.count = kSamples;
            in.y = static_cast<float>(c.ulcy - c.infl * row);
            std::vector<std::uint8_t> expected(kSamples), got(kSamples);
            CountRowScalar(in, expected.data());
            count(in, got.data());
            ASSERT_EQ(got, expected) << "CONX " << c.conx << " CONY " << c.cony << " y " << in.y;
        }
    }
}

}  // namespace
}  // namespace orvane::test
