// SPDX-License-Identifier: MIT
// Parsing the clock text, field by field at fixed places.
#include "platform/clock_text.h"

#include <charconv>

namespace orvane {

namespace {

// Turns a 19-character clock text into a LocalTime, or into nothing: ParseClockText settles the
// length and the separators first, so Field can read digits at fixed offsets without a bounds
// check of its own.
bool Field(std::string_view text, std::size_t at, std::size_t digits, int lo, int hi, int& out) {
    const char* begin = text.data() + at;
    for (std::size_t i = 0; i < digits; ++i) {
        // from_chars alone would stop early and take "1x" as 1, so every character must prove a
        // digit first.
        if (begin[i] < '0' || begin[i] > '9') return false;
    }
    std::from_chars(begin, begin + digits, out);
    return out >= lo && out <= hi;
}

}  // namespace

std::optional<LocalTime> ParseClockText(std::string_view text) {
    // 0123456789012345678
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    LocalTime t{};
    // Second 60 passes, which leaves room for a leap second.
    if (!Field(text, 0, 4, 0, 9999, t.year) || !Field(text, 5, 2, 1, 12, t.month) ||
        !Field(text, 8, 2, 1, 31, t.day) || !Field(text, 11, 2, 0, 23, t.hour) ||
        !Field(text, 14, 2, 0, 59, t.minute) || !Field(text, 17, 2, 0, 60, t.second)) {
        return std::nullopt;
    }
    return t;
}

}  // namespace orvane
