// SPDX-License-Identifier: MIT
// The PC key codes of the keyboard, shared by every backend that has one: one code per
// ordinary character, two (0 or 224, then a scan code) per extended key. A backend maps its own
// key identifiers onto PcKey and its typed text through TextKeyCodes; the codes come from here.
#pragma once

#include <string_view>
#include <vector>

namespace orvane {

// The keys that type no text but mean something to the program.
enum class PcKey {
    Return,
    Backspace,
    Escape,
    Tab,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
};

// The codes of a key press (held keys repeat as further presses). `keypad`: the key is on the
// numeric keypad with Num Lock off, where the cursor block's keys give 0 first instead of 224,
// as on a PC keyboard.
std::vector<int> PcKeyCodes(PcKey key, bool keypad);

// The codes of typed text (UTF-8): printable ASCII as it is, other characters as their code
// page 437 code when they have one; everything else is dropped.
std::vector<int> TextKeyCodes(std::string_view utf8);

}  // namespace orvane
