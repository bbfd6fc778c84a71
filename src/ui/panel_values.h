// SPDX-License-Identifier: MIT
// The values of the side panel as they stand over their labels: which column each one starts at
// and the text it is written as. The side panel and alter mode's rewrite after every key both
// write them through here, so the two can never disagree about a column or a format.
#pragma once

#include <optional>
#include <string>

#include "core/program.h"

namespace orvane {

// The last panel line that carries a value (ERFX).
inline constexpr int kLastValueLine = 16;

struct PanelValue {
    int column;
    std::string text;
};

// The value of panel line `line` (0 SET to 16 ERFX). Lines 0 and 1 give the set and the
// arithmetic as words at column 9; nothing for a SET or CALC other than 0 or 1, and nothing for
// lines without a value.
std::optional<PanelValue> PanelValueOf(const Params& a, int line);

// Writes the values of panel lines first to last in the current text colour; labels untouched.
void WritePanelValues(Program& p, int first, int last);

// INFX as the real increment it stands for, and the error of that increment against INFL; both
// rounded to float32 as the panel shows them.
float FixedIncrementAsReal(const Params& a);
float FixedIncrementError(const Params& a);

}  // namespace orvane
