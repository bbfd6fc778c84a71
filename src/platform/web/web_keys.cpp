// SPDX-License-Identifier: MIT
// The one table from the browser's key names to PC keys, and which presses are the program's;
// and the second screen's keys.
#include "platform/web/web_keys.h"

#include <cctype>
#include <utility>

#include "platform/pc_keys.h"
#include "platform/second_screen.h"

namespace orvane {

namespace {

struct KeyRow {
    std::string_view name;
    PcKey key;
    bool function_key;  // never with a modifier, Shift included: Shift+F5 reloads
};

// With Num Lock off the keypad's keys are named like the cursor block's, and are told apart by
// the event's location; with it on they type digits. Tab, F6, F7 and F10 are the browser's
// (web_keys.h).
constexpr KeyRow kKeyTable[] = {
    {"Enter", PcKey::Return, false},
    {"Backspace", PcKey::Backspace, false},
    {"Escape", PcKey::Escape, false},
    {"ArrowUp", PcKey::Up, false},
    {"ArrowDown", PcKey::Down, false},
    {"ArrowLeft", PcKey::Left, false},
    {"ArrowRight", PcKey::Right, false},
    {"Home", PcKey::Home, false},
    {"End", PcKey::End, false},
    {"PageUp", PcKey::PageUp, false},
    {"PageDown", PcKey::PageDown, false},
    {"Insert", PcKey::Insert, false},
    {"Delete", PcKey::Delete, false},
    {"F1", PcKey::F1, true},
    {"F2", PcKey::F2, true},
    {"F3", PcKey::F3, true},
    {"F4", PcKey::F4, true},
    {"F5", PcKey::F5, true},
    {"F8", PcKey::F8, true},
    {"F9", PcKey::F9, true},
};

// One character: its UTF-8 bytes are the whole name.
bool IsOneCharacter(std::string_view name) {
    if (name.empty()) return false;
    const unsigned char lead = static_cast<unsigned char>(name[0]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    return name.size() == length;
}

// The character a letter or digit key gives by itself ("KeyF" 'f', "Digit7" '7'), or 0.
char PlainCharacter(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(code[3])));
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5];
    return 0;
}

}  // namespace

std::vector<int> TranslateBrowserKey(const BrowserKey& event) {
    const bool command = event.ctrl || event.alt || event.meta;
    for (const KeyRow& row : kKeyTable) {
        if (row.name != event.key) continue;
        // With Ctrl, Alt or the system key a named key is the browser's shortcut.
        if (command || (row.function_key && event.shift)) return {};
        // The keypad's Enter is Return wherever it is.
        return PcKeyCodes(row.key, event.numpad && row.key != PcKey::Return);
    }
    if (!IsOneCharacter(event.key)) return {};
    // A character is typed text unless it is a shortcut: with Ctrl alone or the system key, or
    // with Alt alone on a key that gives that very character by itself (Alt+D, the address
    // bar). Ctrl and Alt together are AltGr; Alt alone types too on some layouts (the backslash
    // of Alt+7, the characters of the Option key): the window takes such text as it comes.
    if (event.meta || (event.ctrl && !event.alt)) return {};
    if (event.alt && !event.ctrl) {
        const char plain = PlainCharacter(event.code);
        if (plain != 0 && event.key.size() == 1 &&
            std::tolower(static_cast<unsigned char>(event.key[0])) == plain) {
            return {};
        }
    }
    return TextKeyCodes(event.key);
}

int TranslateViewKey(const BrowserKey& event) {
    if (event.alt || event.meta) return 0;
    if (event.ctrl) return !event.shift && (event.key == "c" || event.key == "C") ? 3 : 0;
    if (event.key == "Backspace") return event.shift ? kViewKeyShiftBackspace : 8;
    static constexpr std::pair<std::string_view, int> kNamed[] = {
        {"Enter", 13},
        {"Escape", 27},
        {"ArrowUp", kViewKeyUp},
        {"ArrowDown", kViewKeyDown},
        {"ArrowLeft", kViewKeyLeft},
        {"ArrowRight", kViewKeyRight},
        {"PageUp", kViewKeyPageUp},
        {"PageDown", kViewKeyPageDown},
        {"Home", kViewKeyHome},
        {"End", kViewKeyEnd},
        {"F12", kViewKeyF12},
    };
    for (const auto& [name, code] : kNamed) {
        if (event.key == name) return event.shift && code == kViewKeyF12 ? 0 : code;
    }
    // A character: one printable ASCII character.
    if (event.key.size() == 1 && event.key[0] >= ' ' && event.key[0] <= '~') return event.key[0];
    return 0;
}

bool IsSecondScreenKey(const BrowserKey& event) {
    return event.key == "F12" && !event.ctrl && !event.alt && !event.meta && !event.shift;
}

}  // namespace orvane
