// SPDX-License-Identifier: MIT
// The 8 x 16 code page 437 console font. The glyphs are generated at build time from the
// Terminus font (tools/fontgen, cmake/font.cmake); this file only hands them out.
#include "platform/font.h"

namespace orvane {

// Defined in the generated font_data.cpp.
extern const std::uint8_t kFontGlyphs[256][16];

const std::uint8_t* FontGlyph(std::uint8_t ch) {
    // Code 0 draws as a blank, as on the console; the font's own glyph 0 is a visible box.
    static const std::uint8_t blank[16] = {};
    return ch == 0 ? blank : kFontGlyphs[ch];
}

}  // namespace orvane
