// SPDX-License-Identifier: MIT
// The panel that the image save and load dialogues share; they differ in the title and the
// second line only.
#pragma once

#include <string_view>

#include "core/program.h"

namespace orvane {

// The dialogue's texts in mark_colour with the credit block, then text_colour for what follows.
void DrawImageDialogue(Program& p, std::string_view title, std::string_view second_line);

}  // namespace orvane
