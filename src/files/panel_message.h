// SPDX-License-Identifier: MIT
// The message lines the file operations show on the side panel when something fails or
// succeeds: a few texts at column 3 of their panel lines, the bell where the message has one,
// and one key (any key) to acknowledge them.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/program.h"

namespace orvane {

struct PanelText {
    int line;
    std::string_view text;
};

enum class Bell { kNo, kYes };

// Writes the lines in the current text colour.
void WritePanelTexts(Program& p, std::initializer_list<PanelText> lines);
// Writes the lines, sounds the bell if asked and waits for one key.
void ShowPanelMessage(Program& p, std::initializer_list<PanelText> lines, Bell bell);

}  // namespace orvane
