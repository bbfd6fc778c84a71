// SPDX-License-Identifier: MIT
// The pixels of a row, many at once: each vector width (platform/vector_width.h) has its own file,
// compiled for its own instructions, of one loop (deep/lanes_body.h) that keeps a pixel in each
// lane and does for every lane exactly the operations the one-pixel loop does
// (deep/pixel_loop.h), so that every width counts the same. The scalar width is the one-pixel
// loop itself.
#pragma once

#include <atomic>

#include "deep/pixel_loop.h"
#include "platform/vector_width.h"

namespace orvane {

struct LaneTask {
    OrbitView orbit;
    TableView table;
    std::int64_t iter = 1;
    int count = 0;             // pixels
    const Wide* dc = nullptr;  // each pixel's difference from the reference point
    DeepPixel* out = nullptr;  // each pixel's result
    const std::atomic<bool>* stop = nullptr;
};

// Computes every pixel of `task`; false when the stop flag was seen set (some are unfinished).
using LaneCounter = bool (*)(const LaneTask& task);

// The scalar width (today the one-pixel loop; deep/lanes.cpp says why).
bool CountLanesScalar(const LaneTask& task);
// Strictly one pixel at a time: IteratePixel for each in turn, what every other loop must count
// as.
bool CountPixelsOneByOne(const LaneTask& task);
// The one-pixel loop carrying the derivative, for the distance estimate.
bool CountLanesWithDerivative(const LaneTask& task);
bool CountLanesSse2(const LaneTask& task);
bool CountLanesAvx2(const LaneTask& task);
bool CountLanesAvx512(const LaneTask& task);

// The loop of `width`, which must be one this processor runs (calc/row_counts.h).
LaneCounter LaneCounterFor(VectorWidth width);

}  // namespace orvane
