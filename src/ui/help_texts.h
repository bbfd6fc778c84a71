// SPDX-License-Identifier: MIT
// The texts of the nineteen help screens: a title, lines at rows counted from first_row, and
// the closing lines that ask for a key. Data only; help.cpp draws them.
#pragma once

#include <span>
#include <string_view>

namespace orvane {

struct HelpLine {
    int line;  // panel line: text row first_row + line
    std::string_view text;
};

struct HelpScreen {
    std::string_view title;           // at panel line 0
    std::span<const HelpLine> lines;  // the screen's own text
    std::span<const HelpLine> closing;
    bool credit_block;  // the five-line credit block on lines 22 to 26 (general help only)
};

// The general help, opened with H from the main loop.
const HelpScreen& GeneralHelpScreen();
// The help of alter-mode item 0 (SET) to 17 (MENU).
const HelpScreen& ItemHelpScreen(int item);

inline constexpr int kHelpItems = 18;

}  // namespace orvane
