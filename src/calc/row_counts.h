// SPDX-License-Identifier: MIT
// The counts of one stretch of a row, computed apart from the scan: the inner loops that the
// worker threads run ahead of the scan. A stretch is a run of samples on one row, each with its
// x (and its x in 16.16 fixed point), all with the row's y. Every width computes exactly the
// counts of the straightforward kernels in float_kernels.h and fixed_kernels.h; only the count
// leaves here, the scan recomputes the kernel values of the one sample it stops after.
#pragma once

#include <cstdint>

#include "platform/vector_width.h"

namespace orvane {

enum class EngineKind : std::uint8_t { MandelbrotFloat, MandelbrotFixed, JuliaFloat, JuliaFixed };

struct RowInput {
    EngineKind kind = EngineKind::MandelbrotFixed;
    std::uint8_t iter = 1;  // 1 to 255; ITER 0 never reaches these loops
    double comp = 4.0;      // COMP, float engines
    std::int32_t comp_fix = 0;
    float conx = 0, cony = 0;  // Julia float engine
    std::int32_t conx_fix = 0, cony_fix = 0;
    const float* xs = nullptr;             // x of every sample of the stretch
    const std::int32_t* xs_fix = nullptr;  // ToFixed of each x
    float y = 0;
    std::int32_t y_fix = 0;  // ToFixed(y)
    int count = 0;
};

// One width's loop: each vector width (platform/vector_width.h) is compiled in its own file with
// its own target, and chosen at run time.
using RowCounter = void (*)(const RowInput& in, std::uint8_t* counts);

// The groups of lanes each native width's loops keep in flight, float and fixed: enough
// independent steps to hide one step's latency (the fixed step's imaginary part is a chain of
// about 10 cycles), and no more than the registers hold. Chosen by timing every count from 2 to
// 8 on whole 650 x 650 pictures on one thread, each picture's counts against the scalar
// kernel's (AMD EPYC with AVX-512, ms per picture, on a machine shared with other builds):
//                        W1 fixed  W1 float  W2 fixed  W2 float  W3 fixed  W3 float
//   AVX-512, before         3: 3.27   4: 3.84  3: 22.4   4: 25.5   3: 1.54   4: 2.07
//   AVX-512, own blocks
//   and refills in vectors  6: 2.55   6: 3.13  6: 16.7   6: 21.2   6: 1.23   6: 1.70
//                           (5: 2.61, 3.14, 17.6, 22.1, 1.21, 1.68; 7: 2.58, 3.23, 16.3, 21.1,
//                           1.24, 1.74)
//   AVX2, before            4: 4.85   5: 6.05  4: 34.8   5: 41.2   4: 2.24   5: 2.97
//   AVX2, own blocks        4: 4.65   5: 6.12  4: 34.7   5: 40.9   4: 1.99   5: 3.22
//                           (5 fixed: 5.35, 34.1, 2.55; 6 spills)
//   AVX2, refills in vectors (a permutation table and blends), against the refill through the
//   stack, interleaved in one run, the best of 3 each; the groups' lambdas forced inline (the
//   stack's refill forced inline alone gains nothing):
//     stack, 5/4 groups        4.37      5.37     32.8      39.9      1.73      2.54
//     vectors                  5: 4.08   5: 5.03  5: 29.9   5: 38.6   5: 1.74   5: 2.39
//                              (6: 4.26, 5.12, 30.7, 37.9, 1.81, 2.38; stack with 5/5 forced
//                              inline: 4.55, 5.25, 33.8, 39.8, 1.89, 2.40)
//   SSE2, before            3: 16.3   3: 10.5  3: 139.7  3: 85.9   3: 6.30   3: 4.37
//   SSE2, own blocks        4: 15.6   4: 9.83  4: 131.1  4: 79.7   4: 6.08   4: 4.18
//   SSE2 keeps the refill through the stack: with two lanes a refill patches one or two values,
//   and refills in vectors (two scalar loads and a mask per value) lost, interleaved in one run:
//     stack, 4 groups          14.8      9.14     122.0     74.4      5.69      3.93
//     vectors, 4 groups        15.2      9.56     129.0     77.1      5.79      4.27
//                              (5 groups: 15.1, 9.44, 128.0, 75.3, 5.92, 4.09)
// The browser's 128-bit loops (row_counts_wasm.h) keep theirs for each build. The one-thread
// build's were chosen in node, on the W2 picture's rows (4 float groups took four fifths of the
// time of 3, 5 fixed groups three quarters). The threaded build kept 3 and 3, for a first
// picture that runs at full speed only once the browser has optimized the loops. Measured in
// Chromium on the threaded build's page, W2 recalculated on one calculating thread, the best of
// 6 and of 9 in two interleaved runs on a machine loaded by other builds (ms):
//   groups float/fixed   3/3           4/4    4/5           5/5           4/6
//   W2 float             107.8, 122.8  96.1   96.6, 114.8   102.2, 111.8  96.3, 118.5
//   W2 fixed             124.2, 147.0  115.1  109.3, 117.9  107.5, 122.5  105.9, 127.5
// and on every thread, the best of 15: 3/3 first picture 28.1 (fixed), 24.6 (float), again
// 26.0, 26.1; 4/5 first 31.3, 30.1, again 27.1, 23.7. Both builds keep 4 and 5. With them a
// row of W2 on one thread takes in the page what the native SSE2 loops take in fixed point, and
// more in floating point (medians of 9 and 12 pictures taken in turn, us a row: fixed 191
// against 194, float 207 against 123; the least: 175 against 184, 148 against 113).
constexpr int kWasmOneThreadFloatGroups = 4, kWasmOneThreadFixedGroups = 5;
constexpr int kWasmThreadsFloatGroups = 4, kWasmThreadsFixedGroups = 5;
constexpr int kAvx512FloatGroups = 6, kAvx512FixedGroups = 6;
constexpr int kAvx2FloatGroups = 5, kAvx2FixedGroups = 5;
constexpr int kSse2FloatGroups = 4, kSse2FixedGroups = 4;

void CountRowScalar(const RowInput& in, std::uint8_t* counts);
void CountRowSse2(const RowInput& in, std::uint8_t* counts);
// The browser's 128-bit loops, in WebAssembly SIMD (row_counts_wasm.h).
void CountRowWasm128(const RowInput& in, std::uint8_t* counts);
void CountRowAvx2(const RowInput& in, std::uint8_t* counts);
void CountRowAvx512(const RowInput& in, std::uint8_t* counts);

// Whether this processor can run `width`.
bool WidthSupported(VectorWidth width);
// The widest width this processor runs.
VectorWidth BestWidth();
RowCounter RowCounterFor(VectorWidth width);
const char* WidthName(VectorWidth width);

}  // namespace orvane
