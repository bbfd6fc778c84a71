// The one table from SDL keys to the program's key codes, and the text-input decoding.
#include "platform/sdl/sdl_keys.h"

#include "platform/cp437.h"

namespace orvane {

namespace {

struct KeyRow {
    SDL_Keycode key;
    int first;    // the only code, or the prefix of an extended key
    int second;   // the scan code of an extended key; -1 for a single code
    bool keypad;  // a keypad key that acts as a cursor key only while Num Lock is off
};

// The grey cursor block gives 224 first, the keypad (Num Lock off) gives 0, as on a PC keyboard.
constexpr KeyRow kKeyTable[] = {
    {SDLK_RETURN, 13, -1, false},
    {SDLK_KP_ENTER, 13, -1, false},
    {SDLK_BACKSPACE, 8, -1, false},
    {SDLK_ESCAPE, 27, -1, false},
    {SDLK_TAB, 9, -1, false},
    {SDLK_UP, 224, 72, false},
    {SDLK_DOWN, 224, 80, false},
    {SDLK_LEFT, 224, 75, false},
    {SDLK_RIGHT, 224, 77, false},
    {SDLK_HOME, 224, 71, false},
    {SDLK_END, 224, 79, false},
    {SDLK_PAGEUP, 224, 73, false},
    {SDLK_PAGEDOWN, 224, 81, false},
    {SDLK_INSERT, 224, 82, false},
    {SDLK_DELETE, 224, 83, false},
    {SDLK_F1, 0, 59, false},
    {SDLK_F2, 0, 60, false},
    {SDLK_F3, 0, 61, false},
    {SDLK_F4, 0, 62, false},
    {SDLK_F5, 0, 63, false},
    {SDLK_F6, 0, 64, false},
    {SDLK_F7, 0, 65, false},
    {SDLK_F8, 0, 66, false},
    {SDLK_F9, 0, 67, false},
    {SDLK_F10, 0, 68, false},
    {SDLK_KP_8, 0, 72, true},
    {SDLK_KP_2, 0, 80, true},
    {SDLK_KP_4, 0, 75, true},
    {SDLK_KP_6, 0, 77, true},
    {SDLK_KP_7, 0, 71, true},
    {SDLK_KP_1, 0, 79, true},
    {SDLK_KP_9, 0, 73, true},
    {SDLK_KP_3, 0, 81, true},
    {SDLK_KP_0, 0, 82, true},
    {SDLK_KP_PERIOD, 0, 83, true},
    {SDLK_KP_5, -1, -1, true},  // the keypad centre types nothing with Num Lock off
};

// Decodes one UTF-8 character at `i`, advancing `i`; malformed bytes decode as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(s[i++]);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    if (extra < 0) return U'\uFFFD';
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) >> 6) != 2) return U'\uFFFD';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

int Cp437Code(char32_t cp) {
    if (cp >= 32 && cp < 127) return static_cast<int>(cp);
    for (int c = 128; c < 256; ++c) {
        if (Cp437ToUnicode(static_cast<std::uint8_t>(c)) == cp) return c;
    }
    return -1;
}

}  // namespace

std::vector<int> TranslateKeyDown(SDL_Keycode key, Uint16 modifiers) {
    for (const KeyRow& row : kKeyTable) {
        if (row.key != key) continue;
        // With Num Lock on the keypad types digits, which arrive as text.
        if (row.keypad && (modifiers & KMOD_NUM)) return {};
        if (row.first < 0) return {};
        if (row.second < 0) return {row.first};
        return {row.first, row.second};
    }
    return {};
}

std::vector<int> TranslateText(std::string_view utf8) {
    std::vector<int> codes;
    for (std::size_t i = 0; i < utf8.size();) {
        const int code = Cp437Code(NextCodePoint(utf8, i));
        if (code >= 0) codes.push_back(code);
    }
    return codes;
}

}  // namespace orvane
