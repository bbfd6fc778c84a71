// SPDX-License-Identifier: MIT
// Everything the deep room computes in arbitrary precision (MPFR): the reference orbit, the
// offsets of a picture from its reference, the precision a picture needs. The rest of the room
// never sees an MPFR number.
#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "deep/deep_engine.h"
#include "deep/deep_orbit.h"
#include "deep/pixel_loop.h"

namespace orvane {

namespace {

// An MPFR number that frees itself.
class Mp {
  public:
    explicit Mp(long precision) { mpfr_init2(v_, precision); }
    ~Mp() { mpfr_clear(v_); }
    Mp(const Mp&) = delete;
    Mp& operator=(const Mp&) = delete;
    mpfr_ptr get() { return v_; }
    operator mpfr_ptr() { return v_; }

  private:
    mpfr_t v_;
};

void Set(Mp& to, const std::string& decimal) {
    mpfr_set_str(to, decimal.c_str(), 10, MPFR_RNDN);
}

// Mantissa in [0.5, 1) and power of two of `v`, rounded to double.
void Split(Mp& v, double& mantissa, long& exponent) {
    if (mpfr_zero_p(v)) {
        mantissa = 0, exponent = 0;
        return;
    }
    mantissa = mpfr_get_d_2exp(&exponent, v, MPFR_RNDN);
    // Rounding may have carried the mantissa to 1.
    if (std::fabs(mantissa) >= 1.0) mantissa /= 2, ++exponent;
}

// z as a Wide, each part rounded to double's mantissa.
Wide WideOf(Mp& re, Mp& im) {
    double mr = 0, mi = 0;
    long er = 0, ei = 0;
    Split(re, mr, er);
    Split(im, mi, ei);
    if (mr == 0 && mi == 0) return {};
    const long e = mr == 0 ? ei : mi == 0 ? er : std::max(er, ei);
    return Wide::Normal(Wide::Scaled(mr, er - e), Wide::Scaled(mi, ei - e), e);
}

// Room for the orbit's next iterates: double the capacity (at most ITER + 1), once
// control.MayTake allows the peak ahead of it, the new block while the old one is still held and
// the table that the longer orbit will need.
void Grow(DeepOrbit& orbit, std::int64_t iter, DeepControl& control) {
    constexpr std::size_t kFirst = std::size_t{1} << 20;
    const std::size_t held = orbit.zr.capacity();
    const std::size_t most = static_cast<std::size_t>(iter) + 1;
    const std::size_t next = std::min(most, std::max(kFirst, 2 * held));
    const std::size_t ahead = (kOrbitBytesPerIteration + kTableBuildBytesPerIteration) * next -
                              kOrbitBytesPerIteration * held;
    if (!control.MayTake(ahead)) throw std::bad_alloc();
    orbit.zr.reserve(next);
    orbit.zi.reserve(next);
}

// Room for more of the iterates kept in Wide, asked of control.MayTake as the orbit's blocks
// are.
void GrowTiny(DeepOrbit& orbit, DeepControl& control) {
    const std::size_t next = std::max<std::size_t>(1024, 2 * orbit.tiny.capacity());
    if (!control.MayTake((sizeof(Wide) + sizeof(std::int64_t)) * next)) throw std::bad_alloc();
    orbit.tiny.reserve(next);
    orbit.tiny_at.reserve(next);
}

}  // namespace

long DeepPrecision(const DeepText& text, int width, int height) {
    // The centre's position to within a tiny part of the spacing: log2(|centre| / spacing) bits
    // and a margin that covers the picture's width and the orbit's loss of accuracy. In whole
    // numbers of bits from the numbers' exponents, so that every machine makes the same choice.
    Mp z(64);
    Set(z, text.zoom);
    const long zoom_bits = mpfr_get_exp(z);  // 2^(e-1) <= zoom < 2^e
    const auto bit_length = [](unsigned v) { return 32 - __builtin_clz(v); };
    const long bits = zoom_bits + bit_length(static_cast<unsigned>(std::min(width, height))) +
                      bit_length(static_cast<unsigned>(std::max(width, height)));
    return std::max(64L, bits + 64);
}

bool ComputeDeepOrbit(const std::string& re, const std::string& im, long precision,
                      std::int64_t iter, DeepControl& control, DeepOrbit& orbit) {
    orbit.re = re, orbit.im = im, orbit.precision = precision;
    orbit.zr.clear(), orbit.zi.clear(), orbit.tiny_at.clear(), orbit.tiny.clear();
    Mp cr(precision), ci(precision), zr(precision), zi(precision), zr2(precision), zi2(precision),
        sum(precision), norm(precision);
    Set(cr, re), Set(ci, im);
    mpfr_set_zero(zr, 1), mpfr_set_zero(zi, 1);
    Grow(orbit, iter, control);
    orbit.zr.push_back(0), orbit.zi.push_back(0);
    control.BeginPhase(DeepPhase::Reference, iter);
    control.Poll();
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_poll = Clock::now() + std::chrono::milliseconds(2);
    bool paused = false;
    orbit.escaped = false;
    for (std::int64_t n = 1; n <= iter; ++n) {
        // z^2 + c with three squarings: 2 zr zi = (zr + zi)^2 - zr^2 - zi^2; MPFR squares
        // faster than it multiplies.
        mpfr_add(sum, zr, zi, MPFR_RNDN);
        mpfr_sqr(zr2, zr, MPFR_RNDN);
        mpfr_sqr(zi2, zi, MPFR_RNDN);
        mpfr_sqr(sum, sum, MPFR_RNDN);
        mpfr_sub(zr, zr2, zi2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_sub(sum, sum, zr2, MPFR_RNDN);
        mpfr_sub(sum, sum, zi2, MPFR_RNDN);
        mpfr_add(zi, sum, ci, MPFR_RNDN);
        const double dr = mpfr_get_d(zr, MPFR_RNDN), di = mpfr_get_d(zi, MPFR_RNDN);
        if (orbit.zr.size() == orbit.zr.capacity()) Grow(orbit, iter, control);
        orbit.zr.push_back(dr), orbit.zi.push_back(di);
        // An iterate of exactly 0 is the same in double (as at c = 0, or -1, where every
        // iterate or every other would be kept otherwise).
        if (std::fabs(dr) < kTinyIterate && std::fabs(di) < kTinyIterate &&
            !(mpfr_zero_p(zr) && mpfr_zero_p(zi))) {
            if (orbit.tiny.size() == orbit.tiny.capacity()) GrowTiny(orbit, control);
            orbit.tiny_at.push_back(n);
            orbit.tiny.push_back(WideOf(zr, zi));
        }
        if (dr * dr + di * di > 4.0) {
            mpfr_sqr(zr2, zr, MPFR_RNDN);
            mpfr_sqr(zi2, zi, MPFR_RNDN);
            mpfr_add(norm, zr2, zi2, MPFR_RNDN);
            if (mpfr_cmp_ui(norm, 4) > 0) {
                orbit.escaped = true;
                break;
            }
        }
        if ((n & 63) == 0) {
            control.SetDone(n);
            if (!paused && n >= 256) {
                paused = true;
                control.Pause("deep-reference");
            }
            const Clock::time_point now = Clock::now();
            if (now >= next_poll) {
                next_poll = now + std::chrono::milliseconds(2);
                control.Poll();
            }
            if (control.StopRequested()) return false;
        }
    }
    orbit.length = static_cast<std::int64_t>(orbit.zr.size()) - 1;
    control.SetDone(iter);
    return true;
}

DeepOffsets ComputeDeepOffsets(const std::string& re1, const std::string& im1,
                               const std::string& re2, const std::string& im2,
                               const std::string& zoom, int min_side, long precision) {
    DeepOffsets o;
    Mp a(precision), b(precision), z(precision);
    Set(a, re2), Set(b, re1);
    mpfr_sub(a, a, b, MPFR_RNDN);
    Split(a, o.dre, o.dre_exp);
    Set(a, im2), Set(b, im1);
    mpfr_sub(a, a, b, MPFR_RNDN);
    Split(a, o.dim, o.dim_exp);
    Set(z, zoom);
    mpfr_mul_si(z, z, min_side, MPFR_RNDN);
    mpfr_si_div(z, 4, z, MPFR_RNDN);
    Split(z, o.spacing, o.spacing_exp);
    return o;
}

}  // namespace orvane

namespace orvane {

DeepGrid MakeDeepGrid(const DeepOrbit& orbit, const DeepText& text, int width, int height) {
    const DeepOffsets o = ComputeDeepOffsets(orbit.re, orbit.im, text.re, text.im, text.zoom,
                                             std::min(width, height), orbit.precision);
    DeepGrid g;
    g.width = width, g.height = height;
    g.dre = Wide::Normal(o.dre, 0, o.dre_exp);
    g.dim = Wide::Normal(o.dim, 0, o.dim_exp);
    g.d = Wide::Normal(o.spacing, 0, o.spacing_exp);
    // |offset| + half the diagonal, and a little more for the roundings of dc.
    // sqrt, not hypot: it rounds the same in every C library.
    const double hw = width * 0.5, hh = height * 0.5;
    const Wide half = g.d * Wide::FromDouble(std::sqrt(hw * hw + hh * hh) * 1.001, 0);
    const long e = std::max(o.dre_exp, o.dim_exp);
    const double mr = Wide::Scaled(o.dre, o.dre_exp - e), mi = Wide::Scaled(o.dim, o.dim_exp - e);
    const Wide offset = Wide::Normal(std::sqrt(mr * mr + mi * mi), 0, e);
    g.dc_max = offset + half;
    return g;
}

}  // namespace orvane
