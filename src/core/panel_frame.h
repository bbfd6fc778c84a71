// SPDX-License-Identifier: MIT
// The panel frame that every panel screen opens with, and the small helpers all panels share.
#pragma once

#include <string_view>

#include "core/program.h"

namespace orvane {

// The double-line box at text cell (top, left), height rows by width columns, inside blanked.
// Leaves the text colour at text_colour and the background at box_background.
void DrawBox(Program& p, int top, int left, int height, int width);
// Panel viewport, panel text window and the box: clears the panel for a new screen.
void BeginPanel(Program& p);
// Back to the panel viewport and text window, without the box.
void ReturnToPanel(Program& p);
// Viewport and window over the image area, as the main loop sets them.
void SetImageArea(Program& p);
// Writes `text` at column 3 of panel line `line` (text row first_row + line).
void PanelLine(Program& p, int line, std::string_view text);
// Sounds the bell.
void SoundBell(Program& p);

}  // namespace orvane
