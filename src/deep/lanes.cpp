// SPDX-License-Identifier: MIT
// The scalar width of the deep pixels' loops, and the choice of a width's loop.
#include "deep/lanes.h"

#include "deep/pixels_in_flight.h"

namespace orvane {

bool CountLanesScalar(const LaneTask& task) {
    return CountPixelsInFlight<kScalarInFlight>(task);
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
