// SPDX-License-Identifier: MIT
// The approximation table's construction. See bla.h.
#include "deep/bla.h"

#include <chrono>
#include <cmath>

#include "deep/deep_orbit.h"
#include "deep/pixel_loop.h"

namespace orvane {

namespace {

// eps of bla.h: a dropped term no larger than the rounding of the terms kept. Larger ones
// were tried against a direct iteration in MPFR on 1e50.kfr at 64 x 36: on every pixel,
// 2^-49 .. 2^-53 each agree on all but the same one; on 1200 of them 2^-48 misses 1, 2^-45 2,
// 2^-40 5 (by up to 22) and 2^-36 12 (by up to 101); on 150, 2^-32 misses 1 and 2^-24 8 (by up
// to 131). 2^-49 made no difference to the time that a busy machine could show.
constexpr int kEpsLog2 = -53;

Wide Real(double m, std::int64_t e) {
    return Wide::Normal(m, 0, e);
}

Wide Magnitude(const Wide& a) {
    // sqrt, not hypot: it rounds the same in every C library (the mantissas cannot overflow).
    return Real(std::sqrt(a.re * a.re + a.im * a.im), a.e);
}

Wide Quotient(const Wide& a, const Wide& b) {  // reals, b not 0
    return Real(a.re / b.re, a.e - b.e);
}

Wide Difference(const Wide& a, const Wide& b) {  // reals
    return a + Wide{-b.re, -b.im, b.e};
}
}  // namespace

bool RealLessOrEqual(const Wide& a, const Wide& b) {
    return !((a + Wide{-b.re, -b.im, b.e}).re > 0);
}

namespace {

bool RealLess(const Wide& a, const Wide& b) {  // reals, either sign
    const Wide d = Difference(a, b);
    return d.re < 0;
}

BlaStep Pack(const Wide& a, const Wide& b, const Wide& r, double& r2) {
    BlaStep s{};
    s.ar = a.re, s.ai = a.im, s.ea = static_cast<std::int32_t>(a.e);
    s.br = b.re, s.bi = b.im, s.eb = static_cast<std::int32_t>(b.e);
    // Rounded down, so that the stored radius never exceeds the one derived.
    float m = static_cast<float>(r.re);
    if (static_cast<double>(m) > r.re) m = std::nextafter(m, 0.0f);
    s.r = r.re > 0 ? m : 0.0f;
    s.er = static_cast<std::int32_t>(r.re > 0 ? r.e : 0);
    const double rd = Wide::Scaled(s.r, s.er);
    r2 = rd * rd;
    return s;
}

struct Unpacked {
    Wide a, b, r;
};

Unpacked Unpack(const BlaStep& s) {
    return {s.A(), s.B(), Real(s.r, s.er)};
}

Unpacked Merge(const Unpacked& x, const Unpacked& y, const Wide& dc_max) {
    Unpacked m;
    m.a = y.a * x.a;
    m.b = y.a * x.b + y.b;
    const Wide ax = Magnitude(x.a);
    Wide ry = Difference(y.r, Magnitude(x.b) * dc_max);
    Wide r;
    if (ry.re <= 0 || ax.zero()) {
        r = ax.zero() && ry.re > 0 ? x.r : Wide{};
    } else {
        r = Quotient(ry, ax);
        if (RealLess(x.r, r)) r = x.r;
    }
    m.r = r;
    return m;
}

Unpacked Single(const DeepOrbit& orbit, const OrbitView& view, std::int64_t m) {
    const Wide Z = view.Z(m);
    Unpacked s;
    s.a = Twice(Z);
    s.b = Wide::FromDouble(1, 0);
    // Near |Z| = 2 the escape test a step skips could go either way.
    const double zr = orbit.zr[m], zi = orbit.zi[m];
    s.r = zr * zr + zi * zi > 3.999 ? Wide{} : SingleStepRadius(Z);
    return s;
}

}  // namespace

Wide SingleStepRadius(const Wide& Z) {
    const Wide r = Magnitude(Twice(Z));
    return r.zero() ? r : Wide{r.re, 0, r.e + kEpsLog2};
}

std::size_t BlaTable::bytes() const {
    std::size_t n = 0;
    for (const auto& level : levels) n += level.capacity() * sizeof(BlaStep);
    for (const auto& level : r2) n += level.capacity() * sizeof(double);
    return n;
}

bool BuildBlaTable(const DeepOrbit& orbit, const Wide& dc_max, DeepControl& control,
                   BlaTable& table) {
    const OrbitView view{orbit.zr.data(),      orbit.zi.data(),   orbit.length,
                         orbit.tiny_at.data(), orbit.tiny.data(), orbit.tiny.size()};
    table.levels.clear();
    table.r2.clear();
    table.dc_max = dc_max;
    // Single steps from m = 1 to length - 1.
    const std::int64_t singles = orbit.length - 1;
    control.BeginPhase(DeepPhase::Table, std::max<std::int64_t>(singles, 1));
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_poll = Clock::now();
    bool paused = false;
    std::int64_t done = 0;
    const auto progress = [&](std::int64_t n) {
        done += n;
        if ((done & 1023) != 0 && n < 1024) return true;
        control.SetDone(done);
        if (!paused && done >= 1024) {
            paused = true;
            control.Pause("deep-table");
        }
        if (Clock::now() >= next_poll) {
            next_poll = Clock::now() + std::chrono::milliseconds(2);
            control.Poll();
        }
        return !control.StopRequested();
    };
    if (singles < 2) return progress(1);
    // Level 1 from the single steps, then each level from the one below.
    std::vector<BlaStep> level(static_cast<std::size_t>(singles / 2));
    for (std::int64_t j = 0; j < singles / 2; ++j) {
        const std::int64_t m = 1 + 2 * j;
        const Unpacked s = Merge(Single(orbit, view, m), Single(orbit, view, m + 1), dc_max);
        double unused;
        level[static_cast<std::size_t>(j)] = Pack(s.a, s.b, s.r, unused);
        if (!progress(2)) return false;
    }
    bool first = true;  // level 1, not kept
    while ((first ? level : table.levels.back()).size() >= 2) {
        const std::vector<BlaStep>& below = first ? level : table.levels.back();
        std::vector<BlaStep> next(below.size() / 2);
        std::vector<double> r2(next.size());
        for (std::size_t j = 0; j < next.size(); ++j) {
            const Unpacked s = Merge(Unpack(below[2 * j]), Unpack(below[2 * j + 1]), dc_max);
            next[j] = Pack(s.a, s.b, s.r, r2[j]);
        }
        table.levels.push_back(std::move(next));
        table.r2.push_back(std::move(r2));
        if (first) std::vector<BlaStep>().swap(level);
        first = false;
        if (!progress(0)) return false;
    }
    control.SetDone(std::max<std::int64_t>(singles, 1));
    return true;
}

}  // namespace orvane
