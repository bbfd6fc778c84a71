// SPDX-License-Identifier: MIT
// The 8 x 16 code page 437 console font that paints text cells. The glyphs come from a Debian
// font package, converted to data at build time, so the binary needs no font at run time.
#pragma once

#include <cstdint>

namespace orvane {

// The 16 pixel rows of character `ch`, top row first; bit 7 of each byte is the leftmost pixel.
const std::uint8_t* FontGlyph(std::uint8_t ch);

}  // namespace orvane
