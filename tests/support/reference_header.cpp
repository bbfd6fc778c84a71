// SPDX-License-Identifier: MIT
// The tests' own header writer.
#include "support/reference_header.h"

#include <cstring>

namespace orvane::test {

// Builds the 187-byte header by placing each value at a fixed offset, and reads such values back.
// Floats pass through the 32-bit integer helpers as raw bit patterns, so byte order is decided in
// the integer code alone. None of the helpers checks bounds or grows the vector: the caller must
// supply one that reaches past the value's last byte.
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    b[at] = u & 0xFF, b[at + 1] = (u >> 8) & 0xFF, b[at + 2] = (u >> 16) & 0xFF,
    b[at + 3] = u >> 24;
}

void PutI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) {
    // Going through unsigned gives negatives their two's complement bytes: -2 is stored as FE FF.
    const auto u = static_cast<std::uint16_t>(v);
    b[at] = u & 0xFF, b[at + 1] = u >> 8;
}

void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v) {
    std::uint32_t u;
    // Copies the bits without converting the value: 1.0f is 0x3F800000 and is stored as 00 00 80
    // 3F.
    std::memcpy(&u, &v, 4);
    PutI32(b, at, static_cast<std::int32_t>(u));
}

std::int32_t ReadI32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

std::int16_t ReadI16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

float ReadF32(const std::vector<std::uint8_t>& b, std::size_t at) {
    const auto u = static_cast<std::uint32_t>(ReadI32(b, at));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::vector<std::uint8_t> ReferenceHeader(const Params& a, const CalcState& c) {
    std::vector<std::uint8_t> b(187, 0);
    const char banner[] = "Orvane Image Version 1.1";
    // The text is exactly 24 characters, so the copy leaves out its terminator and the next line
    // writes that zero at offset 24.
    std::memcpy(b.data(), banner, 24);
    b[24] = 0;
    PutF32(b, 25, a.ULCX);
    PutF32(b, 29, a.LRCX);
    PutF32(b, 33, a.ULCY);
    PutF32(b, 37, a.LRCY);
    PutI16(b, 41, a.PIXS);
    PutI16(b, 43, a.COMP);
    // A single byte, so the fields after it are packed at even offsets only by chance of their
    // sizes, with no alignment padding.
    b[45] = a.ITER;
    PutF32(b, 46, a.SQSW);
    PutI16(b, 50, a.fix_bits);
    PutI16(b, 52, a.setup_altered);
    PutI16(b, 54, a.SET);
    PutI16(b, 56, a.CALC);
    PutI16(b, 58, a.text_colour);
    PutI16(b, 60, a.panel_width);
    PutI16(b, 62, a.first_row);
    PutI16(b, 64, a.mark_colour);
    PutI32(b, 66, a.box_background);
    PutI16(b, 70, a.win_top);
    PutI16(b, 72, a.win_left);
    PutI16(b, 74, a.win_bottom);
    PutI16(b, 76, a.win_right);
    PutI16(b, 78, a.CMOD);
    PutF32(b, 80, a.CONX);
    PutF32(b, 84, a.CONY);
    PutF32(b, 88, a.INFL);
    PutI32(b, 92, a.INFX);
    PutF32(b, 96, c.cur_x);
    PutF32(b, 100, c.row_y);
    PutF32(b, 104, c.zr);
    PutF32(b, 108, c.zi);
    PutF32(b, 112, c.zr2);
    PutF32(b, 116, c.zi2);
    PutI32(b, 120, c.cx_fix);
    PutI32(b, 124, c.cy_fix);
    PutI32(b, 128, c.zr_fix);
    PutI32(b, 132, c.zi_fix);
    PutI32(b, 136, c.zr2_fix);
    PutI32(b, 140, c.zi2_fix);
    PutI32(b, 144, c.comp_fix);
    PutI32(b, 148, c.two_fix);
    PutI16(b, 152, c.col);
    PutI16(b, 154, c.row);
    b[156] = c.iter_count;
    PutF32(b, 157, a.MAGN);
    PutI16(b, 161, c.calc_done);
    // Here y comes before x, the reverse of cur_x and row_y above.
    PutF32(b, 163, c.resume_y);
    PutF32(b, 167, c.resume_x);
    PutI16(b, 171, c.resume_col);
    PutI16(b, 173, c.resume_row);
    PutI32(b, 175, c.pixel_count);
    PutI32(b, 179, c.resume_index);
    PutI32(b, 183, c.image_bytes);
    return b;
}

}  // namespace orvane::test
