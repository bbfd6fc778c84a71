// SPDX-License-Identifier: MIT
// Turns SDL keyboard input into the program's key codes: one code per ordinary character, two
// (0 or 224, then a scan code) per extended key.
//
// Printable characters come only from text input, so that a letter typed once is one code even
// though SDL reports it both as a key press and as text. Key presses give only the keys that
// type no text (Return, Backspace, Escape, Tab, the cursor block, the function keys).
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

namespace orvane {

// The codes of a key press (held keys repeat as further presses), or nothing when the key types
// text or means nothing to the program.
std::vector<int> TranslateKeyDown(SDL_Keycode key, Uint16 modifiers);

// The codes of typed text (UTF-8): printable ASCII as it is, other characters as their code
// page 437 code when they have one; everything else is dropped.
std::vector<int> TranslateText(std::string_view utf8);

}  // namespace orvane
