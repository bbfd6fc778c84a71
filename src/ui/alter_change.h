// SPDX-License-Identifier: MIT
// Alter mode's change routine: the step of the marked item for the key pressed (or its help
// screen), then the window values derived again and every value rewritten on the panel.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/program.h"

namespace orvane {

// The eighteen items alter mode marks, in panel order: item k stands on panel line k.
inline constexpr int kAlterItems = 18;

// The label of each item as the highlight writes it, five characters at column 3.
inline constexpr std::string_view kItemLabels[kAlterItems] = {
    "SET :", "CALC:", "ULCX:", "ULCY:", "LRCX:", "LRCY:", "SQSW:", "MAGN:", "PIXS:",
    "ITER:", "COMP:", "CMOD:", "CONX:", "CONY:", "INFL:", "INFX:", "ERFX:", "MENU:",
};

// Which key the change routine acts on: exactly one is 1 when it is called, all three are 0
// when it returns.
struct AlterKeys {
    std::int16_t key_left = 0;
    std::int16_t key_right = 0;
    std::int16_t key_help = 0;
};

void ChangeRoutine(Program& p, int item, AlterKeys& keys);

}  // namespace orvane
