// SPDX-License-Identifier: MIT
// SDL's keys onto the program's PC keys (platform/pc_keys.h holds the codes).
#include "platform/sdl/sdl_keys.h"

#include <optional>

#include "platform/pc_keys.h"

namespace orvane {

namespace {

struct KeyRow {
    SDL_Keycode sdl;
    std::optional<PcKey> key;  // none: the key types nothing
    bool keypad;               // a keypad key that acts as a cursor key only while Num Lock is off
};

constexpr KeyRow kKeyTable[] = {
    {SDLK_RETURN, PcKey::Return, false},
    {SDLK_KP_ENTER, PcKey::Return, false},
    {SDLK_BACKSPACE, PcKey::Backspace, false},
    {SDLK_ESCAPE, PcKey::Escape, false},
    {SDLK_TAB, PcKey::Tab, false},
    {SDLK_UP, PcKey::Up, false},
    {SDLK_DOWN, PcKey::Down, false},
    {SDLK_LEFT, PcKey::Left, false},
    {SDLK_RIGHT, PcKey::Right, false},
    {SDLK_HOME, PcKey::Home, false},
    {SDLK_END, PcKey::End, false},
    {SDLK_PAGEUP, PcKey::PageUp, false},
    {SDLK_PAGEDOWN, PcKey::PageDown, false},
    {SDLK_INSERT, PcKey::Insert, false},
    {SDLK_DELETE, PcKey::Delete, false},
    {SDLK_F1, PcKey::F1, false},
    {SDLK_F2, PcKey::F2, false},
    {SDLK_F3, PcKey::F3, false},
    {SDLK_F4, PcKey::F4, false},
    {SDLK_F5, PcKey::F5, false},
    {SDLK_F6, PcKey::F6, false},
    {SDLK_F7, PcKey::F7, false},
    {SDLK_F8, PcKey::F8, false},
    {SDLK_F9, PcKey::F9, false},
    {SDLK_F10, PcKey::F10, false},
    {SDLK_KP_8, PcKey::Up, true},
    {SDLK_KP_2, PcKey::Down, true},
    {SDLK_KP_4, PcKey::Left, true},
    {SDLK_KP_6, PcKey::Right, true},
    {SDLK_KP_7, PcKey::Home, true},
    {SDLK_KP_1, PcKey::End, true},
    {SDLK_KP_9, PcKey::PageUp, true},
    {SDLK_KP_3, PcKey::PageDown, true},
    {SDLK_KP_0, PcKey::Insert, true},
    {SDLK_KP_PERIOD, PcKey::Delete, true},
    {SDLK_KP_5, std::nullopt, true},  // the keypad centre types nothing with Num Lock off
};

}  // namespace

std::vector<int> TranslateKeyDown(SDL_Keycode key, Uint16 modifiers) {
    for (const KeyRow& row : kKeyTable) {
        if (row.sdl != key) continue;
        // With Num Lock on the keypad types digits, which arrive as text.
        if (row.keypad && (modifiers & KMOD_NUM)) return {};
        if (!row.key) return {};
        return PcKeyCodes(*row.key, row.keypad);
    }
    return {};
}

std::vector<int> TranslateText(std::string_view utf8) {
    return TextKeyCodes(utf8);
}

}  // namespace orvane
