// SPDX-License-Identifier: MIT
// The reference model of the calculation. See reference_scan.h.
#include "support/reference_scan.h"

#include <bit>
#include <sstream>

namespace orvane::test {

// Computes the expected count and final kernel state of each sample in a square picture. RefScan
// walks rows from the top and columns from the left, hands one RefSample to the float or fixed
// kernel, stores the count and then shows the state to the visitor. That RefSample is reused for
// the whole scan, so square values carry over from sample to sample. The fixed kernel works in
// 16.16 numbers through RefToFixed and RefFixMul and wraps its sums to 32 bits.
std::string Describe(const RefPicture& p) {
    std::ostringstream o;
    // Nine significant digits are enough to tell any two floats apart.
    o.precision(9);
    o << (p.set == RefSet::Julia ? "Julia" : "Mandelbrot") << ' '
      << (p.arith == RefArith::Float ? "float" : "fixed") << " ULCX " << p.ulcx << " ULCY "
      << p.ulcy << " INFL " << p.infl << " PIXS " << p.pixs << " ITER " << p.iter << " COMP "
      << p.comp << " CMOD " << p.cmod << " CONX " << p.conx << " CONY " << p.cony;
    return o.str();
}

std::int32_t RefToFixed(float v) {
    // v = (-1)^sign x mantissa x 2^(exponent - 150) for a normal float; the scaled value is
    // mantissa x 2^(exponent - 134), so truncation toward zero is a plain shift of the
    // magnitude, and only the low 32 bits of the integer survive.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const bool negative = bits >> 31;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF) return 0;  // not a number: the program's guard gives 0
    int shift;
    if (exponent == 0) {
        shift = 1 - 150 + 16;  // subnormal: far below 1/65536
    } else {
        // Restores the implicit leading bit. For 1.5f the mantissa becomes 12582912 and the
        // exponent 127 gives shift -7, so the result is 12582912 >> 7 = 98304, which is 1.5 x
        // 65536.
        mantissa |= 0x800000;
        shift = exponent - 150 + 16;
    }
    std::uint32_t magnitude;
    if (shift >= 0) {
        // A 24-bit mantissa shifted by up to 39 still fits 64 bits; from 40 on the low 32 bits are
        // zero anyway.
        magnitude = shift >= 40 ? 0u : static_cast<std::uint32_t>(mantissa << shift);
    } else {
        // Shifts of 24 or more already leave nothing; the cut-off also keeps the shift count below
        // 64, as a subnormal would need 133.
        magnitude = shift <= -32 ? 0u : static_cast<std::uint32_t>(mantissa >> -shift);
    }
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

std::int32_t RefFixMul(std::int32_t a, std::int32_t b) {
    const std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    const bool a_negative = (ua & 0x80000000u) != 0, b_negative = (ub & 0x80000000u) != 0;
    // Unsigned magnitudes also hold that of the most negative value, 0x80000000.
    const std::uint32_t ma = a_negative ? ~ua + 1 : ua;
    const std::uint32_t mb = b_negative ? ~ub + 1 : ub;
    const std::uint32_t ah = ma >> 16, al = ma & 0xFFFF;
    const std::uint32_t bh = mb >> 16, bl = mb & 0xFFFF;
    std::uint32_t acc = 0;
    acc += (ah * bh) << 16;  // only the low 16 bits survive the shift
    acc += al * bh;
    acc += ah * bl;
    // For 1.5 x 2.5 the four parts are 131072 + 65536 + 32768 + 16384 = 245760, or 3.75. Only this
    // part loses bits.
    acc += (al * bl) >> 16;
    // The sign is applied after truncation, so results round toward zero: raw -1 times 1 gives 0,
    // not -1.
    if (a_negative != b_negative) acc = ~acc + 1;
    return static_cast<std::int32_t>(acc);
}

namespace {

std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

void FloatKernel(const RefPicture& pic, RefSample& s) {
    const bool julia = pic.set == RefSet::Julia;
    float zr = julia ? s.x : 0.0f;
    float zi = julia ? s.y : 0.0f;
    float zr2 = s.zr2, zi2 = s.zi2;
    int n = 0;
    while (n < pic.iter) {
        double zr_square = static_cast<double>(zr) * static_cast<double>(zr);
        zr2 = static_cast<float>(zr_square);
        double zi_square = static_cast<double>(zi) * static_cast<double>(zi);
        zi2 = static_cast<float>(zi_square);
        // The sum mixes the unrounded square of zi with the rounded square of zr; rounding both
        // could change the test at the limit.
        double sum = zi_square + static_cast<double>(zr2);
        // The limit itself does not stop the loop, and n counts completed steps: Mandelbrot with x
        // = y = 2 and comp 4 passes at zero, then stops on 8 with n = 1. The squares are then
        // newer than in the last completed step, while zr and zi are unchanged.
        if (sum > static_cast<double>(pic.comp)) break;
        float cim = julia ? pic.cony : s.y;
        double new_zi = static_cast<double>(zr) * static_cast<double>(zi);
        new_zi = new_zi * 2.0;
        new_zi = new_zi + static_cast<double>(cim);
        double new_zr;
        if (julia) {
            // The two sets add their terms in different orders, which can round differently, so
            // the branches cannot be merged.
            new_zr = static_cast<double>(pic.conx) - static_cast<double>(zi2);
            new_zr = new_zr + static_cast<double>(zr2);
        } else {
            new_zr = static_cast<double>(zr2) - static_cast<double>(zi2);
            new_zr = new_zr + static_cast<double>(s.x);
        }
        zi = static_cast<float>(new_zi);
        zr = static_cast<float>(new_zr);
        n = n + 1;
    }
    s.n = static_cast<std::uint8_t>(n);
    s.zr = zr, s.zi = zi, s.zr2 = zr2, s.zi2 = zi2;
}

void FixedKernel(const RefPicture& pic, RefSample& s) {
    const bool julia = pic.set == RefSet::Julia;
    const std::int32_t comp_fix = Wrap(static_cast<std::int64_t>(pic.comp) * 65536);
    std::int32_t cre, cim, zr, zi;
    s.y_fix = RefToFixed(s.y);
    if (julia) {
        s.conx_fix = RefToFixed(pic.conx);
        s.cony_fix = RefToFixed(pic.cony);
        cre = s.conx_fix, cim = s.cony_fix;
        zr = RefToFixed(s.x), zi = s.y_fix;
    } else {
        s.x_fix = RefToFixed(s.x);
        cre = s.x_fix, cim = s.y_fix;
        zr = 0, zi = 0;
    }
    std::int32_t zr2 = s.zr2_fix, zi2 = s.zi2_fix;
    int n = 0;
    while (n < pic.iter) {
        zi2 = RefFixMul(zi, zi);
        zr2 = RefFixMul(zr, zr);
        std::int32_t sum = Wrap(static_cast<std::int64_t>(zi2) + zr2);
        // A signed comparison after wrapping: a sum of 2^31 becomes negative and the iteration
        // goes on.
        if (sum > comp_fix) break;
        std::int32_t product = RefFixMul(zr, zi);
        std::int32_t doubled =
            Wrap(static_cast<std::int64_t>(static_cast<std::uint32_t>(product)) * 2);
        zi = Wrap(static_cast<std::int64_t>(doubled) + cim);
        zr = Wrap(static_cast<std::int64_t>(zr2) - zi2 + cre);
        n = n + 1;
    }
    s.n = static_cast<std::uint8_t>(n);
    s.zr_fix = zr, s.zi_fix = zi, s.zr2_fix = zr2, s.zi2_fix = zi2;
}

}  // namespace

std::vector<std::uint8_t> RefScan(const RefPicture& pic,
                                  const std::function<void(long, const RefSample&)>& visit) {
    std::vector<std::uint8_t> counts(static_cast<std::size_t>(pic.pixs) * pic.pixs, 0);
    RefSample s;
    float y = pic.ulcy;
    for (int r = 1; r <= pic.pixs; ++r) {
        float x = pic.ulcx;
        for (int c = 1; c <= pic.pixs; ++c) {
            s.row = r, s.col = c, s.x = x, s.y = y;
            // Squares keep the value of the previous sample until an iteration sets them,
            // which matters only for ITER 0.
            if (pic.arith == RefArith::Float) {
                FloatKernel(pic, s);
            } else {
                FixedKernel(pic, s);
            }
            const long index = static_cast<long>(r - 1) * pic.pixs + (c - 1);
            counts[index] = s.n;
            if (visit) visit(index, s);
            // Coordinates are accumulated and rounded to float at each step; computing ulcx + c x
            // infl instead could give other samples.
            x = x + pic.infl;
        }
        y = y - pic.infl;
    }
    return counts;
}

std::vector<RefSample> RefSamples(const RefPicture& picture) {
    std::vector<RefSample> all;
    all.reserve(static_cast<std::size_t>(picture.pixs) * picture.pixs);
    // The visitor receives a reference to the reused sample, so push_back has to copy it.
    RefScan(picture, [&](long, const RefSample& s) { all.push_back(s); });
    return all;
}

}  // namespace orvane::test
