// SPDX-License-Identifier: MIT
// One pixel's iteration: its difference dz from the reference orbit, z = Z_m + dz,
//   dz := (2 Z_m + dz) dz + dc,
// continued from the reference's start (m = 0, dz = z) when |z| < |dz| or the orbit ends
// (rebasing), so that one reference serves every pixel and no glitch needs detecting.
//
// dz is a double while |dz| >= 2^-480, and a Wide (a double with its own exponent) below: in
// double, the largest of the step's terms (dz^2 >= 2^-960) then lies well inside double's
// range, and a term too small for double is too small to change the sum. Below, every term is
// computed in Wide, with the reference's iterates that double cannot hold taken from the
// orbit's wide list. Every operation is written out in a fixed order, without fused
// multiply-adds, so that every build computes the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "deep/bla.h"
#include "deep/wide.h"

namespace orvane {

struct DeepPixel {
    std::uint32_t n = 0;
    bool escaped = false;
    double zr = 0, zi = 0;  // z at the count
    Wide der;               // dz/dc times the pixel spacing at the count, when asked for
};

// How often (in iterations) a pixel looks at the stop flag.
constexpr std::int64_t kStopCheckIterations = 1 << 14;
// |dz|^2 below this: dz is kept in Wide.
inline const double kWideBelowNorm = std::ldexp(1.0, -960);
// Wide exponent from which dz is a double again (a little above the threshold, so that a
// pixel near it does not go back and forth).
constexpr std::int64_t kDoubleFromExponent = -470;
// Reference iterates whose parts are both below this in magnitude are also kept in Wide.
inline const double kTinyIterate = std::ldexp(1.0, -960);

struct OrbitView {
    const double* zr;
    const double* zi;
    std::int64_t length;          // Z_0 .. Z_length
    const std::int64_t* tiny_at;  // indices of the iterates kept in Wide, ascending
    const Wide* tiny;
    std::size_t tiny_count;

    Wide Z(std::int64_t m) const {
        const double r = zr[m], i = zi[m];
        if (m > 0 && std::fabs(r) < kTinyIterate && std::fabs(i) < kTinyIterate) {
            const std::int64_t* at = std::lower_bound(tiny_at, tiny_at + tiny_count, m);
            if (at != tiny_at + tiny_count && *at == m) return tiny[at - tiny_at];
        }
        return Wide::FromDouble(r, i);
    }
};

struct TableView {
    const BlaStep* const* levels;  // levels[k - BlaTable::kFirstLevel]: steps of 2^k iterations
    const double* const* r2;       // their radii squared (BlaTable::r2)
    const std::int64_t* counts;    // steps in each level
    int count;                     // levels
    Wide d;                        // the pixel spacing, for the derivative
};

// The lists of pointers a TableView of `table` points to.
struct TableIndex {
    std::vector<const BlaStep*> levels;
    std::vector<const double*> r2;
    std::vector<std::int64_t> counts;

    explicit TableIndex(const BlaTable& table) {
        for (std::size_t k = 0; k < table.levels.size(); ++k) {
            levels.push_back(table.levels[k].data());
            r2.push_back(table.r2[k].data());
            counts.push_back(static_cast<std::int64_t>(table.levels[k].size()));
        }
    }
    TableView View(const Wide& d) const {
        return {levels.data(), r2.data(), counts.data(), static_cast<int>(levels.size()), d};
    }
};

// The highest level whose step from m holds for |dz|^2 = `norm` (`Valid(level, j)` says whether
// step j of levels[level] holds) without passing ITER, or 0. Radii shrink from level to level at
// the same start, so the first that fails ends the search.
template <typename Valid>
[[gnu::always_inline]] inline int BlaLevel(const TableView& table, std::int64_t m, std::int64_t n,
                                           std::int64_t iter, const Valid& valid) {
    constexpr int first = BlaTable::kFirstLevel;
    const std::int64_t j0 = m - 1;
    if (m < 1 || table.count == 0 || (j0 & ((1 << first) - 1)) != 0) return 0;
    int top = table.count + first - 1;
    if (j0 != 0) top = std::min(top, __builtin_ctzll(static_cast<unsigned long long>(j0)));
    int found = 0;
    for (int k = first; k <= top; ++k) {
        const std::int64_t j = j0 >> k;
        if (j >= table.counts[k - first] || n + (std::int64_t{1} << k) > iter) break;
        if (!valid(k - first, j)) break;
        found = k;
    }
    return found;
}

// Where a pixel's iteration stands: z_n = Z_m + dz, dz in double or (`wide`) in Wide.
struct PixelState {
    std::int64_t n = 1, m = 1;
    double dzr = 0, dzi = 0;
    // |dz|^2 of the double, as the step that made dz found it: the next step's top needs it.
    double dz2 = 0;
    Wide dzw;
    bool wide = false;
    // dz_n/dc times the pixel spacing d (E_1 = d, E := 2 z E + d, over a table's step
    // E := A E + B d), carried only when a distance estimate is asked for.
    Wide der;
};

enum class PixelEnd : std::uint8_t { Running, Ended };

// z_1 = c: dz_1 = dc against Z_1.
inline PixelState StartPixel(const Wide& dcw, double dcr, double dci) {
    PixelState s;
    s.dzr = dcr, s.dzi = dci, s.dzw = dcw;
    s.dz2 = dcr * dcr + dci * dci;
    s.wide = dcw.e < kDoubleFromExponent;
    return s;
}

// The escape and ITER tests of the double loop's top, on z = Z_m + dz (`r2` = |z|^2).
inline PixelEnd EndTest(std::int64_t iter, std::int64_t n, double zr, double zi, double r2,
                        DeepPixel& out) {
    if (r2 > 4.0) {
        out = {static_cast<std::uint32_t>(n), true, zr, zi, Wide{}};
        return PixelEnd::Ended;
    }
    if (n >= iter) {
        out = {static_cast<std::uint32_t>(iter), false, zr, zi, Wide{}};
        return PixelEnd::Ended;
    }
    return PixelEnd::Running;
}

// A step of the table in double: dz := A dz + B dc, B dc in Wide as dc may lie below double's
// range.
inline void BlaStepDouble(const TableView& table, int k, const Wide& dcw, std::int64_t& n,
                          std::int64_t& m, double& dzr, double& dzi) {
    const BlaStep& s = table.levels[k - BlaTable::kFirstLevel][(m - 1) >> k];
    const double ar = Wide::Scaled(s.ar, s.ea), ai = Wide::Scaled(s.ai, s.ea);
    const Wide bdc = s.B() * dcw;
    const double nr = (ar * dzr - ai * dzi) + bdc.Re();
    const double ni = (ar * dzi + ai * dzr) + bdc.Im();
    m += std::int64_t{1} << k, n += std::int64_t{1} << k;
    dzr = nr, dzi = ni;
}

// The table's level for a difference in double with |dz|^2 = dz2 (0: a single step).
inline int BlaLevelDouble(const TableView& table, std::int64_t m, std::int64_t n, std::int64_t iter,
                          double dz2) {
    return BlaLevel(table, m, n, iter,
                    [&](int level, std::int64_t j) { return dz2 < table.r2[level][j]; });
}

// One iteration in double from the loop's top: the tests, the rebase, a step of the table or
// a single step, and the move to Wide when dz has become that small. The vector loops
// (deep/lanes_body.h) do exactly these operations in this order. This form is always inlined:
// a loop with several pixels in flight (deep/pixels_in_flight.h) keeps their states in
// registers only when the step is part of it and its state is in variables of the loop's own;
// the one-pixel loop is quicker with the compiler's own choice (IterateDouble below).
// `State` is a PixelState or anything with its members by those names (references included).
template <bool kDerivative = false, typename State>
[[gnu::always_inline]] inline PixelEnd IterateDoubleInline(const OrbitView& orbit,
                                                           const TableView& table,
                                                           std::int64_t iter, const Wide& dcw,
                                                           double dcr, double dci, State& s,
                                                           DeepPixel& out) {
    const double zr = orbit.zr[s.m] + s.dzr, zi = orbit.zi[s.m] + s.dzi;
    const double r2 = zr * zr + zi * zi;
    if (EndTest(iter, s.n, zr, zi, r2, out) == PixelEnd::Ended) {
        if (kDerivative) out.der = s.der;
        return PixelEnd::Ended;
    }
    double dz2 = s.dz2;
    if (r2 < dz2 || s.m == orbit.length) {
        s.dzr = zr, s.dzi = zi, s.m = 0;
        dz2 = r2;
    }
    const int k = BlaLevelDouble(table, s.m, s.n, iter, dz2);
    if (kDerivative) {
        if (k > 0) {
            const BlaStep& b = table.levels[k - BlaTable::kFirstLevel][(s.m - 1) >> k];
            s.der = b.A() * s.der + b.B() * table.d;
        } else {
            s.der = Twice(Wide::FromDouble(zr, zi)) * s.der + table.d;
        }
    }
    if (k > 0) {
        // Through copies: a state whose address reached the call would live in memory, and
        // every single step wait for its stores.
        std::int64_t n = s.n, m = s.m;
        double dzr = s.dzr, dzi = s.dzi;
        BlaStepDouble(table, k, dcw, n, m, dzr, dzi);
        s.n = n, s.m = m, s.dzr = dzr, s.dzi = dzi;
    } else {
        const double Zr = orbit.zr[s.m], Zi = orbit.zi[s.m];
        const double tr = 2.0 * Zr + s.dzr, ti = 2.0 * Zi + s.dzi;
        const double nr = (tr * s.dzr - ti * s.dzi) + dcr;
        const double ni = (tr * s.dzi + ti * s.dzr) + dci;
        ++s.m, ++s.n;
        s.dzr = nr, s.dzi = ni;
    }
    s.dz2 = s.dzr * s.dzr + s.dzi * s.dzi;
    if (s.dz2 < kWideBelowNorm) {
        s.dzw = Wide::FromDouble(s.dzr, s.dzi);
        s.wide = true;
    }
    return PixelEnd::Running;
}

template <bool kDerivative = false>
inline PixelEnd IterateDouble(const OrbitView& orbit, const TableView& table, std::int64_t iter,
                              const Wide& dcw, double dcr, double dci, PixelState& s,
                              DeepPixel& out) {
    return IterateDoubleInline<kDerivative>(orbit, table, iter, dcw, dcr, dci, s, out);
}

// One iteration in Wide, and the move back to double when dz has grown out of it.
template <bool kDerivative = false>
inline PixelEnd IterateWide(const OrbitView& orbit, const TableView& table, std::int64_t iter,
                            const Wide& dcw, PixelState& s, DeepPixel& out) {
    Wide Z = orbit.Z(s.m);
    const Wide z = Z + s.dzw;
    const double zr = z.Re(), zi = z.Im();
    if (EndTest(iter, s.n, zr, zi, zr * zr + zi * zi, out) == PixelEnd::Ended) {
        if (kDerivative) out.der = s.der;
        return PixelEnd::Ended;
    }
    if (Less(Norm(z), Norm(s.dzw)) || s.m == orbit.length) {
        s.dzw = z, s.m = 0, Z = Wide{};
    }
    const WideNorm dz2 = Norm(s.dzw);
    const int k = BlaLevel(table, s.m, s.n, iter, [&](int level, std::int64_t j) {
        const BlaStep& b = table.levels[level][j];
        return Less(dz2,
                    WideNorm{static_cast<double>(b.r) * b.r, 2 * static_cast<std::int64_t>(b.er)});
    });
    if (k > 0) {
        const BlaStep& b = table.levels[k - BlaTable::kFirstLevel][(s.m - 1) >> k];
        if (kDerivative) s.der = b.A() * s.der + b.B() * table.d;
        s.dzw = b.A() * s.dzw + b.B() * dcw;
        s.m += std::int64_t{1} << k, s.n += std::int64_t{1} << k;
    } else {
        if (kDerivative) s.der = Twice(z) * s.der + table.d;
        s.dzw = (Twice(Z) + s.dzw) * s.dzw + dcw;
        ++s.m, ++s.n;
    }
    if (s.dzw.e >= kDoubleFromExponent) {
        s.dzr = s.dzw.Re(), s.dzi = s.dzw.Im();
        s.dz2 = s.dzr * s.dzr + s.dzi * s.dzi;
        s.wide = false;
    }
    return PixelEnd::Running;
}

// Iterates in Wide until the pixel ends (true) or is back in double (false); `stopped` is set
// when `stop` was seen set on the way.
template <bool kDerivative = false, typename StopFlag>
bool RunWide(const OrbitView& orbit, const TableView& table, std::int64_t iter, const Wide& dcw,
             PixelState& s, DeepPixel& out, const StopFlag& stop, bool& stopped) {
    std::int64_t next_check = s.n + kStopCheckIterations;
    while (s.wide) {
        if (IterateWide<kDerivative>(orbit, table, iter, dcw, s, out) == PixelEnd::Ended)
            return true;
        if (s.n >= next_check) {
            if (stop()) {
                stopped = true;
                return true;
            }
            next_check = s.n + kStopCheckIterations;
        }
    }
    return false;
}

// Iterates a pixel from `s` (dc its difference from the reference point, as a Wide and rounded
// to double) until it escapes or reaches ITER; false when `stop` was seen set (the pixel is
// then unfinished).
template <bool kDerivative = false, typename StopFlag>
bool ContinuePixel(const OrbitView& orbit, const TableView& table, std::int64_t iter,
                   const Wide& dcw, double dcr, double dci, const StopFlag& stop, PixelState& s,
                   DeepPixel& out) {
    std::int64_t next_check = s.n + kStopCheckIterations;
    for (;;) {
        if (s.wide) {
            bool stopped = false;
            if (RunWide<kDerivative>(orbit, table, iter, dcw, s, out, stop, stopped))
                return !stopped;
        } else if (IterateDouble<kDerivative>(orbit, table, iter, dcw, dcr, dci, s, out) ==
                   PixelEnd::Ended) {
            return true;
        }
        if (s.n >= next_check) {
            if (stop()) return false;
            next_check = s.n + kStopCheckIterations;
        }
    }
}

// The same from the pixel's start.
template <bool kDerivative = false, typename StopFlag>
bool IteratePixel(const OrbitView& orbit, const TableView& table, std::int64_t iter,
                  const Wide& dcw, double dcr, double dci, const StopFlag& stop, DeepPixel& out) {
    PixelState s = StartPixel(dcw, dcr, dci);
    if (kDerivative) s.der = table.d;
    return ContinuePixel<kDerivative>(orbit, table, iter, dcw, dcr, dci, stop, s, out);
}

}  // namespace orvane
