// SPDX-License-Identifier: MIT
// A complex number of double mantissas with a shared separate exponent, (re + i im) x 2^e,
// for the differences of pictures whose spacing lies below double's range (about 1e-290 and
// finer). Kept normalised: the larger of |re| and |im| in [0.5, 1), or both 0 with e = 0.
// Scaling is a multiplication by a power of two built from its bits, exact but where the result
// leaves double's normal range (then rounded once, as ldexp rounds), so results depend only on
// the operations' order, which is written out here once for every build.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace orvane {

// 2^k for k from -1022 to 1023, from its bits.
inline double Pow2(std::int64_t k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// m x 2^k: in factors of 2^1000 where 2^k itself lies outside the normal range, so that only
// the last multiplication rounds (for m of a normal size).
inline double Scale(double m, std::int64_t k) {
    if (k >= -1022 && k <= 1023) return m * Pow2(k);
    if (k < -2900) return 0 * m;
    if (k > 2900) return m * INFINITY;
    const std::int64_t step = k < 0 ? -1000 : 1000;
    while (k < -1022 || k > 1023) m *= Pow2(step), k -= step;
    return m * Pow2(k);
}

// frexp's exponent of a finite x other than 0: x = f 2^k with |f| in [0.5, 1).
inline int Exponent(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased != 0) return biased - 1022;
    int k = 0;
    std::frexp(x, &k);  // below the normal range
    return k;
}

struct Wide {
    double re = 0, im = 0;
    std::int64_t e = 0;

    static Wide Normal(double re, double im, std::int64_t e) {
        const double big = std::fmax(std::fabs(re), std::fabs(im));
        if (big == 0 || !std::isfinite(big)) return {0, 0, 0};
        const int k = Exponent(big);
        return {Scale(re, -k), Scale(im, -k), e + k};
    }
    static Wide FromDouble(double re, double im) { return Normal(re, im, 0); }
    // The value rounded to double (0 below double's range).
    double Re() const { return Scaled(re, e); }
    double Im() const { return Scaled(im, e); }
    bool zero() const { return re == 0 && im == 0; }
    // log2 of the magnitude, rounded down to a whole number, of a normalised value (about).
    std::int64_t exponent() const { return e; }

    static double Scaled(double m, std::int64_t e) { return Scale(m, e); }
};

inline Wide operator+(const Wide& a, const Wide& b) {
    if (a.zero()) return b;
    if (b.zero()) return a;
    if (a.e >= b.e) {
        const std::int64_t s = b.e - a.e;
        return Wide::Normal(a.re + Wide::Scaled(b.re, s), a.im + Wide::Scaled(b.im, s), a.e);
    }
    const std::int64_t s = a.e - b.e;
    return Wide::Normal(Wide::Scaled(a.re, s) + b.re, Wide::Scaled(a.im, s) + b.im, b.e);
}

// The complex number whose parts are the real Wides `re` and `im`.
inline Wide Complex(const Wide& re, const Wide& im) {
    if (re.zero()) return Wide{0, im.re, im.e};
    if (im.zero()) return re;
    const std::int64_t e = std::max(re.e, im.e);
    return Wide::Normal(Wide::Scaled(re.re, re.e - e), Wide::Scaled(im.re, im.e - e), e);
}

inline Wide operator*(const Wide& a, const Wide& b) {
    return Wide::Normal(a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re, a.e + b.e);
}

inline Wide Twice(const Wide& a) {
    return a.zero() ? a : Wide{a.re, a.im, a.e + 1};
}

// |a|^2 as a mantissa and a power of two: m x 2^e2 with m in [0.25, 2), or 0.
struct WideNorm {
    double m = 0;
    std::int64_t e2 = 0;
};
inline WideNorm Norm(const Wide& a) {
    return {a.re * a.re + a.im * a.im, 2 * a.e};
}
// Whether the norm a is below the norm b.
inline bool Less(const WideNorm& a, const WideNorm& b) {
    if (a.m == 0) return b.m != 0;
    if (b.m == 0) return false;
    const std::int64_t s = a.e2 - b.e2;
    if (s > 4) return false;
    if (s < -4) return true;
    return a.m * Pow2(s) < b.m;
}

}  // namespace orvane
