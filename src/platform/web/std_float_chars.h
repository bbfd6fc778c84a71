// SPDX-License-Identifier: MIT
// Emscripten 3.1.6 (Debian's) ships libc++ 13, which lacks std::from_chars and std::to_chars
// for double (the colouring's options read and write them). The web build includes this before
// every file so that the program's sources build unchanged; toolchains that have them skip it.
// Both behave as the standard says: from_chars reads the general format (no leading '+', no
// hex) correctly rounded and leaves the value alone when it is out of range; to_chars writes
// the shortest digits that read back to the same double, in fixed or scientific notation,
// whichever is shorter (fixed on a tie), as printf writes each. Not for the native build.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 20000
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    const std::string text(first, last);
    const char* s = text.c_str();
    const bool minus = *s == '-';
    const char* body = s + (minus ? 1 : 0);
    // strtod takes what the general format does not: spaces, '+', hexadecimal (of which the
    // general format reads the leading 0 alone).
    if (*body == '\0' || *body == '+' || *body == ' ' || (*body >= '\t' && *body <= '\r')) {
        return {first, errc::invalid_argument};
    }
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        value = minus ? -0.0 : 0.0;
        return {first + (body + 1 - s), errc{}};
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    if (end == s) return {first, errc::invalid_argument};
    const char* stop = first + (end - s);
    // Too large, or too small to be anything but zero; a subnormal value is a value.
    if (errno == ERANGE && (v == 0 || v - v != 0)) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline to_chars_result to_chars(char* first, char* last, double value) {
    char scientific[40];
    char fixed[400];
    if (value != value || value - value != 0) {
        std::snprintf(scientific, sizeof scientific, "%g", value);  // inf, -inf, nan
    } else {
        // The fewest significant digits that read back to the value.
        int digits = 1;
        for (; digits < 17; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
            if (std::strtod(scientific, nullptr) == value) break;
        }
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
        // The same digits in fixed notation: as many places after the point as they reach.
        const char* e = std::strchr(scientific, 'e');
        const int exponent = std::atoi(e + 1);
        const int places = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        std::snprintf(fixed, sizeof fixed, "%.*f", places, value);
        if (std::strlen(fixed) <= std::strlen(scientific)) std::strcpy(scientific, fixed);
    }
    const std::size_t n = std::strlen(scientific);
    if (static_cast<std::size_t>(last - first) < n) return {last, errc::value_too_large};
    std::memcpy(first, scientific, n);
    return {first + n, errc{}};
}
}  // namespace std
#endif
