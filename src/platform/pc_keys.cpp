// SPDX-License-Identifier: MIT
// The one table of PC key codes, and the text decoding into code page 437.
#include "platform/pc_keys.h"

#include "platform/cp437.h"

namespace orvane {

namespace {

struct KeyRow {
    PcKey key;
    int first;   // the only code, or the prefix of an extended key of the grey block
    int second;  // the scan code of an extended key; -1 for a single code
};

constexpr KeyRow kKeyTable[] = {
    {PcKey::Return, 13, -1},  {PcKey::Backspace, 8, -1}, {PcKey::Escape, 27, -1},
    {PcKey::Tab, 9, -1},      {PcKey::Up, 224, 72},      {PcKey::Down, 224, 80},
    {PcKey::Left, 224, 75},   {PcKey::Right, 224, 77},   {PcKey::Home, 224, 71},
    {PcKey::End, 224, 79},    {PcKey::PageUp, 224, 73},  {PcKey::PageDown, 224, 81},
    {PcKey::Insert, 224, 82}, {PcKey::Delete, 224, 83},  {PcKey::F1, 0, 59},
    {PcKey::F2, 0, 60},       {PcKey::F3, 0, 61},        {PcKey::F4, 0, 62},
    {PcKey::F5, 0, 63},       {PcKey::F6, 0, 64},        {PcKey::F7, 0, 65},
    {PcKey::F8, 0, 66},       {PcKey::F9, 0, 67},        {PcKey::F10, 0, 68},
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

std::vector<int> PcKeyCodes(PcKey key, bool keypad) {
    for (const KeyRow& row : kKeyTable) {
        if (row.key != key) continue;
        if (row.second < 0) return {row.first};
        return {keypad ? 0 : row.first, row.second};
    }
    return {};
}

std::vector<int> TextKeyCodes(std::string_view utf8) {
    std::vector<int> codes;
    for (std::size_t i = 0; i < utf8.size();) {
        const int code = Cp437Code(NextCodePoint(utf8, i));
        if (code >= 0) codes.push_back(code);
    }
    return codes;
}

}  // namespace orvane
