// SPDX-License-Identifier: MIT
// Frames for the encoder as planar 4:2:0 YUV (ffmpeg's yuv420p) instead of RGB: the encoder
// takes half the bytes and need not convert each frame on its one thread. The conversion is
// the one the encoder applied to RGB before (ITU-R BT.601, limited range), in integers so that
// the same RGB makes the same bytes everywhere; each chroma sample is of the mean of its 2 x 2
// pixels (fewer at an odd edge).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// The bytes of a yuv420p frame: Y at full size, then U and V at half each way (rounded up).
std::size_t Yuv420Bytes(int width, int height);

// Rows [first, last) of an RGB frame (`rgb` holds those rows, 3 bytes a pixel) into their
// places in the yuv420p frame `yuv` of width x height. `first` is even, and `last` is even or
// the frame's height: the chroma of a pair of rows comes from both.
void RgbRowsToYuv420(const std::uint8_t* rgb, int width, int height, int first, int last,
                     std::uint8_t* yuv);

}  // namespace orvane
