// SPDX-License-Identifier: MIT
// Exact decimals on GMP's integers.
#include "deepview/decimal.h"

#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

constexpr long kMaxExponent = 1000000;

mpz_class PowerOfTen(unsigned long n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// a / b rounded half away from zero (b > 0).
mpz_class DivideRounded(const mpz_class& a, const mpz_class& b) {
    mpz_class q, r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    // The division truncates towards zero and r takes the sign of a, so a step of sgn(a) goes away
    // from zero: -7 / 2 gives q = -3, r = -1, then -4.
    if (2 * abs(r) >= b) q += sgn(a);
    return q;
}

}  // namespace

Decimal::Decimal(mpz_class digits, long exponent)
    : digits_(std::move(digits)), exponent_(exponent) {
    Normalize();
}

void Decimal::Normalize() {
    // Zero is divisible by 10 for ever, so it must return before the loop; its fixed exponent also
    // makes all zeros compare equal.
    if (digits_ == 0) {
        exponent_ = 0;
        return;
    }
    // Strip trailing zeros a few at a time, then one at a time.
    while (mpz_divisible_ui_p(digits_.get_mpz_t(), 10)) {
        digits_ /= 10;
        ++exponent_;
    }
}

Decimal Decimal::FromDouble(double value) {
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent);
    // 53 bits of mantissa as an integer (exact, and wider than a long of 32 bits), then the
    // power of two that is left.
    return Decimal(mpz_class(std::ldexp(mantissa, 53)), 0).TimesPowerOfTwo(exponent - 53);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    long exponent = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            // Each digit after the point moves the last place down: "-1.25e3" collects 125 with
            // exponent -2, and the written 3 makes it 125 x 10^1.
            if (point) --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
        if (i >= text.size()) return std::nullopt;
        long e = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            e = e * 10 + (text[i] - '0');
            // Checked at every digit, so e stays below about ten million and cannot overflow even
            // a 32-bit long.
            if (e > kMaxExponent) return std::nullopt;
        }
        exponent += exp_negative ? -e : e;
    }
    // The explicit base keeps leading zeros from being read as an octal prefix.
    mpz_class value(digits, 10);
    if (negative) value = -value;
    return Decimal(value, exponent);
}

std::string Decimal::Plain() const {
    if (digits_ == 0) return "0";
    std::string digits = mpz_class(abs(digits_)).get_str();
    std::string out;
    if (digits_ < 0) out.push_back('-');
    if (exponent_ >= 0) {
        out.append(digits);
        out.append(static_cast<std::size_t>(exponent_), '0');
        return out;
    }
    const std::size_t after = static_cast<std::size_t>(-exponent_);
    if (digits.size() <= after)
        out.append("0");
    else
        out.append(digits, 0, digits.size() - after);
    out.push_back('.');
    // Zeros between the point and the first digit: 125 x 10^-6 has 3 digits for 6 places, so three
    // zeros precede them, giving 0.000125.
    if (digits.size() < after) out.append(after - digits.size(), '0');
    out.append(digits, digits.size() - std::min(after, digits.size()), std::string::npos);
    return out;
}

std::string Decimal::Scientific() const {
    if (digits_ == 0) return "0";
    const std::string digits = mpz_class(abs(digits_)).get_str();
    std::string out;
    if (digits_ < 0) out.push_back('-');
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1, std::string::npos);
    }
    const long lead = exponent_ + static_cast<long>(digits.size()) - 1;
    if (lead != 0) {
        out.push_back('e');
        out.append(std::to_string(lead));
    }
    return out;
}

std::string Decimal::Short(int digits) const {
    if (digits_ == 0) return "0";
    const long lead = LeadingPlace();
    // Rounding may carry into a new leading digit: 9.99 to 2 digits becomes 100 x 10^-1, which
    // normalises and prints as 1e1.
    return Rounded(lead - digits + 1).Scientific();
}

long Decimal::LeadingPlace() const {
    // Counts the digits actually written, as GMP's own size estimate in base 10 can be one too
    // large.
    return exponent_ + static_cast<long>(mpz_class(abs(digits_)).get_str().size()) - 1;
}

double Decimal::ToDouble() const {
    if (digits_ == 0) return 0;
    return std::strtod(Scientific().c_str(), nullptr);
}

Decimal Decimal::operator+(const Decimal& other) const {
    // Both are brought to the smaller exponent, so neither loses digits: 1.5 + 20 is 15 + 200 at
    // 10^-1. A wide gap between exponents costs that many digits.
    const long e = std::min(exponent_, other.exponent_);
    const mpz_class a = digits_ * PowerOfTen(static_cast<unsigned long>(exponent_ - e));
    const mpz_class b = other.digits_ * PowerOfTen(static_cast<unsigned long>(other.exponent_ - e));
    return Decimal(a + b, e);
}

Decimal Decimal::TimesPowerOfTwo(int k) const {
    if (k >= 0) return Decimal(digits_ << k, exponent_);
    // x / 2^n = x x 5^n / 10^n.
    mpz_class five;
    mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(-k));
    return Decimal(digits_ * five, exponent_ + k);
}

Decimal Decimal::Rounded(long exponent) const {
    // Already a multiple of the coarser place asked for, or finer than any digit held, so nothing
    // is rounded.
    if (exponent <= exponent_) return *this;
    return Decimal(
        DivideRounded(digits_, PowerOfTen(static_cast<unsigned long>(exponent - exponent_))),
        exponent);
}

Decimal Decimal::Ratio(const mpz_class& numerator, const Decimal& zoom, long denominator,
                       long place) {
    // numerator / (m 10^e d) / 10^place = numerator 10^(-place-e) / (m d).
    const long shift = -place - zoom.exponent_;
    mpz_class top = numerator, bottom = zoom.digits_ * denominator;
    if (shift >= 0) {
        top *= PowerOfTen(static_cast<unsigned long>(shift));
    } else {
        bottom *= PowerOfTen(static_cast<unsigned long>(-shift));
    }
    // DivideRounded needs a positive divisor, so the sign moves to the top.
    if (bottom < 0) top = -top, bottom = -bottom;
    return Decimal(DivideRounded(top, bottom), place);
}

bool Decimal::operator==(const Decimal& other) const {
    // Comparing fields is enough only because every constructor leaves the value normalised.
    return digits_ == other.digits_ && exponent_ == other.exponent_;
}

bool Decimal::operator<(const Decimal& other) const {
    return (*this + -other).sign() < 0;
}

}  // namespace orvane
