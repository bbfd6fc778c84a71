// Placeholder glyphs until the real font lands: every glyph is a filled box except the blank.
#include "platform/font.h"

namespace orvane {

const std::uint8_t* FontGlyph(std::uint8_t ch) {
    static const std::uint8_t blank[16] = {};
    static const std::uint8_t box[16] = {0, 0, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e,
                                         0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0, 0};
    return (ch == ' ' || ch == 0) ? blank : box;
}

}  // namespace orvane
