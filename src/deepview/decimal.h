// SPDX-License-Identifier: MIT
// Exact decimal numbers of any length, for the view's centre and zoom: a wheel notch doubles
// the zoom and moves the centre by a fraction of a pixel, and the deep text the view then shows
// must say exactly what it calculates. Doubling and halving a decimal give a decimal, so a zoom
// changed only by factors of 2 stays exact; the centre is rounded once per move, to a place far
// below the pixel (Decimal::Rounded).
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Decimal {
  public:
    Decimal() = default;
    Decimal(mpz_class digits, long exponent);  // digits x 10^exponent
    static Decimal FromLong(long value) { return Decimal(mpz_class(value), 0); }
    // The exact value of a finite double (every binary fraction is a decimal one).
    static Decimal FromDouble(double value);

    // "-1.25", "3e-7", "+.5E+12", "12": digits with one optional point, an optional exponent.
    // Nothing for anything else (no spaces, no hex, no inf or nan, exponents within a million).
    static std::optional<Decimal> Parse(std::string_view text);

    // Positional notation ("-0.000125", "12"), no exponent, no trailing zeros after the point.
    std::string Plain() const;
    // Scientific notation with every digit ("1.25e-4", "2e100", "0").
    std::string Scientific() const;
    // `digits` significant digits, rounded half away from zero, as 1.23e456 ("0" for zero).
    std::string Short(int digits) const;

    Decimal operator+(const Decimal& other) const;
    Decimal operator-() const { return Decimal(-digits_, exponent_); }
    // Exact, as the sum is.
    Decimal operator*(const Decimal& other) const {
        return Decimal(digits_ * other.digits_, exponent_ + other.exponent_);
    }
    // Times 2^k: exact.
    Decimal TimesPowerOfTwo(int k) const;
    // Rounded to a multiple of 10^exponent (half away from zero).
    Decimal Rounded(long exponent) const;

    int sign() const { return sgn(digits_); }
    // The exponent of the last digit kept, and the digits: the value is digits() x 10^exponent().
    long exponent() const { return exponent_; }
    const mpz_class& digits() const { return digits_; }
    // floor(log10(|x|)) for x not zero: the place of the leading digit.
    long LeadingPlace() const;
    // The value as a double (rounded; overflows to infinity, underflows to 0).
    double ToDouble() const;
    // The quotient numerator / (this x denominator) x 10^-place, rounded half away from zero to
    // an integer, then times 10^place: how the view turns a pixel offset into a move of the
    // centre, with `place` below the pixel.
    static Decimal Ratio(const mpz_class& numerator, const Decimal& zoom, long denominator,
                         long place);

    bool operator==(const Decimal& other) const;
    bool operator<(const Decimal& other) const;

  private:
    void Normalize();  // no trailing zeros in digits_ (zero has exponent 0)

    mpz_class digits_;
    long exponent_ = 0;
};

}  // namespace orvane
