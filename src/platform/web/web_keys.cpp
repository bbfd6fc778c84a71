// The one table from the browser's key names to PC keys.
#include "platform/web/web_keys.h"

#include "platform/pc_keys.h"

namespace orvane {

namespace {

struct KeyRow {
    std::string_view name;
    PcKey key;
};

// With Num Lock off the keypad's keys are named like the cursor block's, and are told apart by
// the event's location; with it on they type digits.
constexpr KeyRow kKeyTable[] = {
    {"Enter", PcKey::Return},   {"Backspace", PcKey::Backspace},
    {"Escape", PcKey::Escape},  {"Tab", PcKey::Tab},
    {"ArrowUp", PcKey::Up},     {"ArrowDown", PcKey::Down},
    {"ArrowLeft", PcKey::Left}, {"ArrowRight", PcKey::Right},
    {"Home", PcKey::Home},      {"End", PcKey::End},
    {"PageUp", PcKey::PageUp},  {"PageDown", PcKey::PageDown},
    {"Insert", PcKey::Insert},  {"Delete", PcKey::Delete},
    {"F1", PcKey::F1},          {"F2", PcKey::F2},
    {"F3", PcKey::F3},          {"F4", PcKey::F4},
    {"F5", PcKey::F5},          {"F6", PcKey::F6},
    {"F7", PcKey::F7},          {"F8", PcKey::F8},
    {"F9", PcKey::F9},          {"F10", PcKey::F10},
};

// One character: its UTF-8 bytes are the whole name.
bool IsOneCharacter(std::string_view name) {
    if (name.empty()) return false;
    const unsigned char lead = static_cast<unsigned char>(name[0]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    return name.size() == length;
}

}  // namespace

std::vector<int> TranslateBrowserKey(const BrowserKey& event) {
    // As in the window, the named keys give their codes whatever modifier is held.
    for (const KeyRow& row : kKeyTable) {
        // The keypad's Enter is Return wherever it is.
        if (row.name == event.key) {
            return PcKeyCodes(row.key, event.numpad && row.key != PcKey::Return);
        }
    }
    // Characters with Ctrl, Alt or the system key are the browser's shortcuts (the window types
    // no text for them either); Ctrl and Alt together are AltGr on many layouts, which types.
    if (event.meta || event.ctrl != event.alt) return {};
    if (IsOneCharacter(event.key)) return TextKeyCodes(event.key);
    return {};
}

}  // namespace orvane
