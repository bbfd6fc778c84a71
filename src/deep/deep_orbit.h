// SPDX-License-Identifier: MIT
// What a reference holds: the reference point, the orbit rounded to double, and the picture it
// was made for (for the test of whether it serves another). Inside the deep room only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deep/deep_control.h"
#include "deep/deep_text.h"
#include "deep/wide.h"

namespace orvane {

struct DeepOrbit {
    std::string re, im;  // the reference point, exactly as written
    long precision = 0;  // bits
    // Z_0 = 0, Z_1 = C, ..., Z_length: the reference's iterates rounded to double. The last
    // is either Z_ITER or the first iterate with |Z|^2 > 4.
    std::vector<double> zr, zi;
    // The iterates double holds too coarsely (both parts below 2^-960, not 0), in Wide, by
    // index: 32 bytes each, asked of DeepControl::MayTake as they grow too.
    std::vector<std::int64_t> tiny_at;
    std::vector<Wide> tiny;
    std::int64_t length = 0;
    bool escaped = false;  // the last iterate escaped: the orbit serves any ITER
};

// Memory per iteration of the orbit: its two doubles; and what its table (deep/bla.h) takes at
// most while it is built: the first merged level, not kept, of one 48-byte step per two
// iterations (24 bytes), and the first kept level made from it, a step and its radius squared
// per four (14). The kept levels come to 28 bytes in all, so a reference takes 44 bytes an
// iteration once made and 54 at most on the way.
constexpr std::size_t kOrbitBytesPerIteration = 2 * sizeof(double);
constexpr std::size_t kTableBuildBytesPerIteration = 38;

// The orbit of the point (re, im) at `precision` bits, up to `iter` iterations or its escape,
// on the calling thread, with progress and polls through `control`. False when stopped. The
// orbit grows a block at a time, each block asked of control.MayTake with the table it will
// need; throws std::bad_alloc when one is refused or cannot be had.
bool ComputeDeepOrbit(const std::string& re, const std::string& im, long precision,
                      std::int64_t iter, DeepControl& control, DeepOrbit& orbit);

// The offset of the point (re2, im2) from (re1, im1), and the pixel spacing
// 4 / (zoom x min_side), each as a double mantissa in [0.5, 1) (or 0) and a power of two.
struct DeepOffsets {
    double dre = 0, dim = 0;
    long dre_exp = 0, dim_exp = 0;
    double spacing = 0;
    long spacing_exp = 0;
};
DeepOffsets ComputeDeepOffsets(const std::string& re1, const std::string& im1,
                               const std::string& re2, const std::string& im2,
                               const std::string& zoom, int min_side, long precision);

// The picture's pixels in relation to a reference point: dc of pixel (i, j) is
// (dre + (i + 0.5 - W/2) d, dim - (j + 0.5 - H/2) d); dc_max bounds |dc| over the picture.
struct DeepGrid {
    int width = 0, height = 0;
    Wide dre, dim, d;  // reals
    Wide dc_max;       // real
};
DeepGrid MakeDeepGrid(const DeepOrbit& orbit, const DeepText& text, int width, int height);

}  // namespace orvane
