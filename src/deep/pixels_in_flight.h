// SPDX-License-Identifier: MIT
// The one-pixel loop with several pixels in flight: a single step of a pixel waits on the step
// before it (an addition, a multiplication, a subtraction and an addition in a row), so one
// pixel at a time leaves most of the processor idle. Here kInFlight pixels of a row take turns,
// a step each, so that their chains overlap. Each pixel's operations and their order stay
// exactly those of IteratePixel (deep/pixel_loop.h): only the interleaving of independent
// pixels changes, and the counts with it not at all. Measured against the one-pixel loop in
// bench/deep_bench.cpp; slower than it on this project's machine (deep/lanes.cpp).
#pragma once

#include <utility>

#include "deep/lanes.h"

namespace orvane {

// Rounds of steps between looks at the stop flag.
constexpr int kInFlightStopRounds = 1 << 12;

// GCC pairs the two parts of a pixel's step into one vector, which puts shuffles on the chain
// from step to step.
#if defined(__clang__)
#define ORVANE_IN_FLIGHT_SCALAR
#else
#define ORVANE_IN_FLIGHT_SCALAR __attribute__((optimize("no-tree-slp-vectorize")))
#endif

template <int kInFlight>
ORVANE_IN_FLIGHT_SCALAR bool CountPixelsInFlight(const LaneTask& task) {
    const OrbitView& orbit = task.orbit;
    const TableView& table = task.table;
    const std::int64_t iter = task.iter;
    const auto stop = [&] { return task.stop && task.stop->load(std::memory_order_relaxed); };

    // The pixels' states, a field to a list, each list indexed only by constants while every
    // slot is busy and never handed out whole, so that the compiler keeps them in registers:
    // the rare paths work on copies.
    std::int64_t n[kInFlight], m[kInFlight];
    double dzr[kInFlight], dzi[kInFlight], dz2[kInFlight], dcr[kInFlight], dci[kInFlight];
    bool wide[kInFlight];
    int pixel[kInFlight];
    int live = 0, next = 0;
    bool stopped = false;

    // IterateDouble's view of slot k.
    struct Ref {
        std::int64_t &n, &m;
        double &dzr, &dzi, &dz2;
        Wide dzw;
        bool& wide;
        Wide der;
    };
    const auto put = [&](int k, const PixelState& s) __attribute__((always_inline)) {
        n[k] = s.n, m[k] = s.m, dzr[k] = s.dzr, dzi[k] = s.dzi, dz2[k] = s.dz2;
        wide[k] = s.wide;
    };
    // The next pixel that is in the double loop into slot k; pixels that end in Wide first
    // are done on the way. False when none is left (or a stop was seen).
    const auto fill = [&](int k) __attribute__((always_inline)) {
        while (next < task.count && !stopped) {
            const int p = next++;
            const Wide& dcw = task.dc[p];
            PixelState s = StartPixel(dcw, dcw.Re(), dcw.Im());
            if (s.wide && RunWide(orbit, table, iter, dcw, s, task.out[p], stop, stopped)) continue;
            put(k, s);
            dcr[k] = dcw.Re(), dci[k] = dcw.Im(), pixel[k] = p;
            return true;
        }
        return false;
    };
    // Slot k's pixel moved to Wide: its stretch there; true when it ended (or was stopped).
    const auto run_wide = [&](int k) __attribute__((always_inline)) {
        PixelState s;
        s.n = n[k], s.m = m[k], s.dzr = dzr[k], s.dzi = dzi[k], s.dz2 = dz2[k];
        s.dzw = Wide::FromDouble(dzr[k], dzi[k]);
        s.wide = true;
        const bool ended =
            RunWide(orbit, table, iter, task.dc[pixel[k]], s, task.out[pixel[k]], stop, stopped);
        put(k, s);
        return ended;
    };
    // A step of slot k's pixel and, when it moved to Wide, its stretch there; false when it
    // ended.
    const auto step = [&](int k) __attribute__((always_inline)) {
        Ref s{n[k], m[k], dzr[k], dzi[k], dz2[k], Wide{}, wide[k], Wide{}};
        if (IterateDoubleInline(orbit, table, iter, task.dc[pixel[k]], dcr[k], dci[k], s,
                                task.out[pixel[k]]) == PixelEnd::Ended)
            return false;
        return !(wide[k] && run_wide(k));
    };
    const auto move = [&](int to, int from) __attribute__((always_inline)) {
        n[to] = n[from], m[to] = m[from], dzr[to] = dzr[from], dzi[to] = dzi[from];
        dz2[to] = dz2[from], dcr[to] = dcr[from], dci[to] = dci[from];
        wide[to] = wide[from], pixel[to] = pixel[from];
    };

    constexpr auto every = std::make_integer_sequence<int, kInFlight>{};
    [&]<int... k>(std::integer_sequence<int, k...>) __attribute__((always_inline)) {
        ((fill(k) && ++live) && ...);
    }
    (every);

    // Every slot busy: a step of each in turn. A round stops early when a pixel ended and no
    // other was left to take its place (its slot then takes the last slot's pixel).
    const auto full_round = [&]<int... k>(std::integer_sequence<int, k...>)
        __attribute__((always_inline)) {
        const auto one = [&](int j) __attribute__((always_inline)) {
            if (step(j) || fill(j)) return true;
            move(j, kInFlight - 1), --live;
            return false;
        };
        return (one(k) && ...);
    };
    while (live == kInFlight) {
        for (int r = 0; r < kInFlightStopRounds && !stopped; ++r) {
            if (!full_round(every)) break;
        }
        if (stopped || stop()) return false;
    }
    // The row's last pixels, one after another (by constant indices too: indexed by a variable,
    // the lists would live in memory throughout).
    const auto finish = [&](int k) __attribute__((always_inline)) {
        PixelState s;
        s.n = n[k], s.m = m[k], s.dzr = dzr[k], s.dzi = dzi[k], s.dz2 = dz2[k], s.wide = false;
        const int p = pixel[k];
        return ContinuePixel(orbit, table, iter, task.dc[p], dcr[k], dci[k], stop, s, task.out[p]);
    };
    const bool finished = [&]<int... k>(std::integer_sequence<int, k...>)
        __attribute__((always_inline)) {
        return ((k >= live || stopped || finish(k)) && ...);
    }
    (every);
    if (!finished) return false;
    return !stopped;
}

}  // namespace orvane
