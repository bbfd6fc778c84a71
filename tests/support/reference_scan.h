// SPDX-License-Identifier: MIT
// An independent model of the calculation, written from the description of the arithmetic and
// of the scan without looking at src/calc, for the engine tests to compare against byte for
// byte. It is deliberately plain and slow: FixMul from its four 16 x 16-bit partial products,
// ToFixed from the bits of the float, the scan as two counted loops. It models only the
// uninterrupted scan; a resumed or mixed calculation is checked against pieces of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

// value x 2^16 truncated toward zero, low 32 bits kept; taken apart from the float's bits.
std::int32_t RefToFixed(float v);
// The signed 16.16 product from four unsigned partial products, summed modulo 2^32.
std::int32_t RefFixMul(std::int32_t a, std::int32_t b);

enum class RefSet { Mandelbrot, Julia };
enum class RefArith { Fixed, Float };

// The parameters the engines read.
struct RefPicture {
    RefSet set = RefSet::Mandelbrot;
    RefArith arith = RefArith::Fixed;
    float ulcx = -2.0f, ulcy = 2.0f, infl = 4.0f / 120;
    int pixs = 120, iter = 150, comp = 4;
    float conx = -1.3f, cony = 0.0f;
    int cmod = 16;  // not used by the counts; the engine rig draws with it
};

// The picture's parameters in one line, for a failure's trace.
std::string Describe(const RefPicture& picture);

// The calculation state right after one sample, before the scan moves on.
struct RefSample {
    int row = 0, col = 0;  // from 1
    float x = 0, y = 0;    // the sample's coordinates
    std::uint8_t n = 0;
    // Float kernels.
    float zr = 0, zi = 0, zr2 = 0, zi2 = 0;
    // Fixed kernels.
    std::int32_t zr_fix = 0, zi_fix = 0, zr2_fix = 0, zi2_fix = 0;
    std::int32_t x_fix = 0;  // Mandelbrot: cx_fix
    std::int32_t y_fix = 0;  // cy_fix (Mandelbrot) or jy_fix (Julia)
    std::int32_t conx_fix = 0, cony_fix = 0;
};

// The straight scan of the whole picture: the counts in buffer order. `visit` (if given) sees
// every sample in scan order with its 0-based buffer offset.
std::vector<std::uint8_t> RefScan(
    const RefPicture& picture,
    const std::function<void(long index, const RefSample& sample)>& visit = {});

// Every sample's state, for pictures small enough to keep them all.
std::vector<RefSample> RefSamples(const RefPicture& picture);

}  // namespace orvane::test
