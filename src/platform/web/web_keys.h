// SPDX-License-Identifier: MIT
// The browser's keyboard events onto the program's PC key codes (platform/pc_keys.h), the same
// codes the window gives. Letters come from the event's `key`, which is the character as typed
// (with Shift, with the keyboard's layout); keys the program has no use for give nothing, and
// the page lets the browser have them.
#pragma once

#include <string_view>
#include <vector>

namespace orvane {

struct BrowserKey {
    std::string_view key;  // KeyboardEvent.key: "a", "A", "Enter", "ArrowUp", "F3", ...
    bool numpad = false;   // KeyboardEvent.location is the numeric keypad
    bool ctrl = false, alt = false, meta = false, shift = false;
    std::string_view code = {};  // KeyboardEvent.code, the key's place: "KeyA", "Digit7", ...
};

// The codes of a key press; empty when the key is not the program's.
//
// The program's keys are the characters, and Return, Backspace, Escape, the cursor block
// (arrows, Home, End, Page Up and Down, Insert, Delete), also with Shift, and F1 to F5, F8 and
// F9 alone, none of them with Ctrl, Alt or the system key. Left to the browser: Tab (it moves the
// focus between the canvas and the page's controls; to the program code 9 is only "a key", as
// Space is), F6, F7, F10 (address bar, caret browsing, menu: "a key" to the program too), every
// named key with Ctrl, Alt or the system key (reload, tab switching, history, ...), and the
// function keys with Shift.
std::vector<int> TranslateBrowserKey(const BrowserKey& event);

// The second screen's key (platform/second_screen.h) of a key press, or 0 when the key is not
// its own: the characters, Return, Backspace (with Shift too), Escape, the arrows, Home, End,
// Page Up and Down and F12 alone, and Ctrl+C. Ctrl+V is the browser's, whose paste event brings
// the text with it.
int TranslateViewKey(const BrowserKey& event);

// Whether a key press is the program's F12, which opens the second screen.
bool IsSecondScreenKey(const BrowserKey& event);

}  // namespace orvane
