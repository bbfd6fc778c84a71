// SPDX-License-Identifier: MIT
// The scalar width of the deep pixels' loops, and the choice of a width's loop.
#include "deep/lanes.h"

namespace orvane {

// The scalar width is the one-pixel loop: on this project's 15-core machine (AMD EPYC, family
// 26) it beat every other loop. Processor seconds of the pixels of every 9th row of
// 1920 x 1080 on 15 threads, best of 3 rounds, the loops taking turns in one run
// (bench/deep_bench.cpp, BM_DeepPixelLoops*; the machine was shared with other builds, load
// about 40):
//   loop               1e50     5e113
//   one pixel          9.81     1.05
//   1 in flight        16.70    1.80
//   2 in flight        11.14    1.15
//   3 in flight        11.26    1.15
//   4 in flight        12.13    1.31
//   8 in flight        12.93    1.52
//   SSE2 (2 lanes)     21.88    2.36
//   AVX2 (4 lanes)     13.29    1.38
//   AVX-512 (8 lanes)  11.07    1.19
// Pixels in flight overlap (2 take two thirds of the time of 1), but the loop that carries
// them costs more per step than the one-pixel loop; over a third of the AVX-512 loop's passes
// have a lane take a table step, which leaves the vectors for that lane. The loops with pixels
// in flight (deep/pixels_in_flight.h) stay for the benchmark, to be measured again on other
// processors.
bool CountLanesScalar(const LaneTask& task) {
    return CountPixelsOneByOne(task);
}

bool CountPixelsOneByOne(const LaneTask& task) {
    const auto stop = [&] { return task.stop && task.stop->load(std::memory_order_relaxed); };
    for (int p = 0; p < task.count; ++p) {
        const Wide& dc = task.dc[p];
        if (!IteratePixel(task.orbit, task.table, task.iter, dc, dc.Re(), dc.Im(), stop,
                          task.out[p]))
            return false;
    }
    return true;
}

bool CountLanesWithDerivative(const LaneTask& task) {
    const auto stop = [&] { return task.stop && task.stop->load(std::memory_order_relaxed); };
    for (int p = 0; p < task.count; ++p) {
        const Wide& dc = task.dc[p];
        if (!IteratePixel<true>(task.orbit, task.table, task.iter, dc, dc.Re(), dc.Im(), stop,
                                task.out[p]))
            return false;
    }
    return true;
}

LaneCounter LaneCounterFor(VectorWidth width) {
    switch (width) {
        case VectorWidth::Scalar:
            return CountLanesScalar;
        case VectorWidth::Lanes128:
            return CountLanesSse2;
        case VectorWidth::Avx2:
            return CountLanesAvx2;
        case VectorWidth::Avx512:
            return CountLanesAvx512;
    }
    return CountLanesScalar;
}

}  // namespace orvane
