// SPDX-License-Identifier: MIT
// Formatting of the side-panel values. Float32 values are widened to double and printed with the
// C formats the panel has always used, so rounding in the last decimal matches exactly.
#include "ui/panel_values.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace orvane {
namespace {

// vsnprintf into a string of exactly the needed length: a hostile file's 1e38 needs 48 chars.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the writing call needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative n reports a formatting error and yields an empty string.
    std::string out(n > 0 ? n : 0, '\0');
    // The extra one is room for the terminating null, which lands on the string's own terminator.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

// The forced sign makes 1.25 print as +1.25000000, eleven characters from column 8 to 18.
PanelValue Real(float v) {
    return {8, Format("%+10.8f", static_cast<double>(v))};
}
// Ten characters from column 9 also end at 18, so the two kinds line up on the right.
PanelValue Whole(int v) {
    return {9, Format("%10d", v)};
}

}  // namespace

// With fix_bits 8, an INFX of 3 gives 3 / 256 = 0.01171875.
float FixedIncrementAsReal(const Params& a) {
    return static_cast<float>(a.INFX / std::ldexp(1.0, a.fix_bits));
}

float FixedIncrementError(const Params& a) {
    // The difference is taken in double and rounded once, since the two operands nearly cancel.
    return static_cast<float>(static_cast<double>(a.INFL) - a.INFX / std::ldexp(1.0, a.fix_bits));
}

std::optional<PanelValue> PanelValueOf(const Params& a, int line) {
    switch (line) {
        case 0:
            // Both words are padded to seven characters, so either one fully covers the other.
            if (a.SET == 0) return PanelValue{9, "MANDEL "};
            if (a.SET == 1) return PanelValue{9, "JULIA  "};
            return std::nullopt;
        case 1:
            if (a.CALC == 0) return PanelValue{9, "FIXED PT"};
            if (a.CALC == 1) return PanelValue{9, "FLOAT PT"};
            return std::nullopt;
        case 2:
            return Real(a.ULCX);
        case 3:
            return Real(a.ULCY);
        case 4:
            return Real(a.LRCX);
        case 5:
            return Real(a.LRCY);
        case 6:
            return Real(a.SQSW);
        case 7:
            return PanelValue{9, Format("%10.6f", static_cast<double>(a.MAGN))};
        case 8:
            return Whole(a.PIXS);
        case 9:
            return Whole(a.ITER);
        case 10:
            return Whole(a.COMP);
        case 11:
            return Whole(a.CMOD);
        case 12:
            return Real(a.CONX);
        case 13:
            return Real(a.CONY);
        case 14:
            return Real(a.INFL);
        case 15:
            return Real(FixedIncrementAsReal(a));
        case 16:
            return Real(FixedIncrementError(a));
        default:
            return std::nullopt;
    }
}

void WritePanelValues(Program& p, int first, int last) {
    Screen& s = p.screen();
    for (int line = first; line <= last; ++line) {
        const std::optional<PanelValue> v = PanelValueOf(p.params, line);
        // A line without a value is skipped, and what the screen shows there stays.
        if (!v) continue;
        s.SetTextPosition(p.params.first_row + line, v->column);
        s.OutText(v->text);
    }
}

}  // namespace orvane
