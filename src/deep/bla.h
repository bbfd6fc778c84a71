// SPDX-License-Identifier: MIT
// The approximation table: for stretches of the reference orbit, steps
//   dz_{m+l} = A dz_m + B dc
// that stand for l iterations at once, each with the radius within which it holds. A single
// iteration is dz_{m+1} = 2 Z_m dz_m + dc + dz_m^2; dropping dz_m^2 changes the result by no
// more than double's own rounding of the kept terms when |dz_m|^2 <= eps |2 Z_m| |dz_m|, so its
// radius is eps |2 Z_m| with eps = 2^-53. Two steps x (m, l_x) and y (m + l_x, l_y) merge into
// A = A_y A_x, B = A_y B_x + B_y, which holds while dz_m is within x's radius and the dz it
// brings y, at most |A_x| |dz_m| + |B_x| |dc|, is within y's: the radius is
//   min(r_x, (r_y - |B_x| dc_max) / |A_x|)
// for every pixel whose |dc| is at most dc_max. A step also never passes an iterate with
// |Z|^2 near 4, where the skipped escape test could have counted otherwise. Along a valid step
// |dz| stays far below |Z|, so neither an escape nor a rebase is skipped.
//
// Level k holds the steps of 2^k iterations from m = 1 + j 2^k. Levels 0 and 1 are not stored:
// the single steps are the orbit itself, and a step of two saves too little to be worth its
// look-up. Each stored step takes 56 bytes (48, and the square of its radius in a list of its
// own); the levels together hold one step per two iterations of the orbit, at most (28 bytes
// per iteration).
#pragma once

#include <cstdint>
#include <vector>

#include "deep/deep_control.h"
#include "deep/wide.h"

namespace orvane {

struct DeepOrbit;

// One stored step: A and B as mantissas with exponents, the radius as a float mantissa (rounded
// down) with its exponent.
struct BlaStep {
    double ar, ai, br, bi;
    float r;
    std::int32_t ea, eb, er;

    Wide A() const { return {ar, ai, ea}; }
    Wide B() const { return {br, bi, eb}; }
};
static_assert(sizeof(BlaStep) == 48);

struct BlaTable {
    // The largest |dc| the radii were made for (a real); pictures with a larger one need
    // another table.
    Wide dc_max;
    // Level of levels[0]: the steps of 2^kFirstLevel iterations.
    static constexpr int kFirstLevel = 2;
    // levels[k - kFirstLevel]: the steps of 2^k iterations.
    std::vector<std::vector<BlaStep>> levels;
    // r2[k - kFirstLevel][j]: the square of levels[k - kFirstLevel][j]'s radius as a double, for
    // differences kept in double (0 when below double's range). Apart from the steps, so that a
    // pixel's search up the levels reads few cache lines: most of its look-ups fail.
    std::vector<std::vector<double>> r2;

    std::size_t bytes() const;
};

// a <= b, for real Wides.
bool RealLessOrEqual(const Wide& a, const Wide& b);

// The radius of a single step from Z_m (a real Wide).
Wide SingleStepRadius(const Wide& Z);

// The table of `orbit` for pixels with |dc| <= dc_max (a real Wide), built on the calling thread
// with progress through `control`; false when stopped.
bool BuildBlaTable(const DeepOrbit& orbit, const Wide& dc_max, DeepControl& control,
                   BlaTable& table);

}  // namespace orvane
