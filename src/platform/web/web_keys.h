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
    bool ctrl = false, alt = false, meta = false;
};

// The codes of a key press; empty when the key is not the program's.
std::vector<int> TranslateBrowserKey(const BrowserKey& event);

}  // namespace orvane
