// SPDX-License-Identifier: MIT
// The one-pixel loop with several pixels in flight: a single step of a pixel waits on the step
// before it (a multiplication, a subtraction and an addition in a row), so one pixel at a time
// leaves most of the processor idle. Here kInFlight pixels of a row take turns, a step each, so
// that their chains overlap. Each pixel's operations and their order stay exactly those of
// IteratePixel (deep/pixel_loop.h): only the interleaving of independent pixels changes, and
// the counts with it not at all.
#pragma once

#include <utility>

#include "deep/lanes.h"

namespace orvane {

// Pixels in flight in the scalar width's loop.
constexpr int kScalarInFlight = 2;
// Rounds of steps between looks at the stop flag.
constexpr int kInFlightStopRounds = 1 << 12;

template <int kInFlight>
bool CountPixelsInFlight(const LaneTask& task) {
    const OrbitView& orbit = task.orbit;
    const TableView& table = task.table;
    const std::int64_t iter = task.iter;
    const auto stop = [&] { return task.stop && task.stop->load(std::memory_order_relaxed); };

    struct Slot {
        PixelState s;
        double dcr, dci;
        int pixel;
    };
    // Only ever indexed by constants while every slot is busy, and never handed out by
    // reference, so that the compiler can keep the slots in registers: the rare paths work on
    // copies.
    Slot slots[kInFlight];
    int live = 0, next = 0;
    bool stopped = false;

    // The next pixel that is in the double loop into `slot`; pixels that end in Wide first are
    // done on the way. False when none is left (or a stop was seen).
    const auto fill = [&](Slot& slot) {
        while (next < task.count && !stopped) {
            const int p = next++;
            const Wide& dcw = task.dc[p];
            slot.s = StartPixel(dcw, dcw.Re(), dcw.Im());
            if (slot.s.wide && RunWide(orbit, table, iter, dcw, slot.s, task.out[p], stop, stopped))
                continue;
            slot.dcr = dcw.Re(), slot.dci = dcw.Im(), slot.pixel = p;
            return true;
        }
        return false;
    };
    // The pixel of `slot` moved to Wide: its stretch there; true when it ended (or was stopped).
    const auto wide = [&](Slot& slot) {
        return RunWide(orbit, table, iter, task.dc[slot.pixel], slot.s, task.out[slot.pixel], stop,
                       stopped);
    };
    // A step of the pixel in `slot`; false when it ended.
    const auto step = [&](Slot & slot) __attribute__((always_inline)) {
        return IterateDouble(orbit, table, iter, task.dc[slot.pixel], slot.dcr, slot.dci, slot.s,
                             task.out[slot.pixel]) == PixelEnd::Running;
    };
    for (Slot t; live < kInFlight && fill(t);) slots[live++] = t;

    // Every slot busy: a step of each in turn. The round stops early when a pixel ended and no
    // other was left to take its place (the slot then holds the last slot's pixel).
    const auto full_round = [&]<int... k>(std::integer_sequence<int, k...>)
        __attribute__((always_inline)) {
        const auto one = [&](Slot & slot, Slot & last) __attribute__((always_inline)) {
            if (step(slot)) {
                if (!slot.s.wide) return true;
                Slot t = slot;
                const bool ended = wide(t);
                slot = t;
                if (!ended) return true;
            }
            Slot t;
            if (fill(t)) {
                slot = t;
                return true;
            }
            slot = last, --live;
            return false;
        };
        return (one(slots[k], slots[kInFlight - 1]) && ...);
    };

    while (live > 0 && !stopped) {
        if (live == kInFlight) {
            for (int r = 0; r < kInFlightStopRounds && !stopped; ++r) {
                if (!full_round(std::make_integer_sequence<int, kInFlight>{})) break;
            }
        } else {
            // The row's last pixels.
            for (int r = 0; r < kInFlightStopRounds && live > 0 && !stopped; ++r) {
                for (int k = 0; k < live; ++k) {
                    Slot& slot = slots[k];
                    if (step(slot) && !(slot.s.wide && wide(slot))) continue;
                    if (!fill(slot)) slot = slots[--live];
                    --k;
                }
            }
        }
        if (stopped || stop()) return false;
    }
    return !stopped;
}

}  // namespace orvane
