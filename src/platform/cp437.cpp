// Code page 437 to Unicode. Placeholder: ASCII only, until the full table lands.
#include "platform/cp437.h"

namespace orvane {

// Maps a code page 437 byte to one code point, with '?' for bytes that have no case here, and
// separately encodes a code point as one to four UTF-8 bytes appended to a string.
char32_t Cp437ToUnicode(std::uint8_t ch) {
    if (ch == 0) return U' ';
    if (ch >= 32 && ch < 127) return ch;
    switch (ch) {
        case 201: return U'\u2554';
        case 205: return U'\u2550';
        case 187: return U'\u2557';
        case 186: return U'\u2551';
        case 200: return U'\u255A';
        case 188: return U'\u255D';
        default: return U'?';
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The lead byte holds the top four bits and each following byte six more: U+2554 gives E2
        // 95 94, the corner that byte 201 maps to.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace orvane
