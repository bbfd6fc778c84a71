// SPDX-License-Identifier: MIT
// The console font and the code page 437 table: the characters the panels and frames use have
// the right shapes, sit in the cell so that neighbouring box characters join up, face the right
// way (no row or bit order flipped in the conversion), and the text dump names them correctly.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/cp437.h"

namespace orvane {
namespace {

constexpr int kRows = 16;
constexpr int kCols = 8;

bool Pixel(std::uint8_t ch, int x, int y) {
    return (FontGlyph(ch)[y] & (0x80u >> x)) != 0;
}

bool Blank(std::uint8_t ch) {
    for (int y = 0; y < kRows; ++y)
        if (FontGlyph(ch)[y] != 0) return false;
    return true;
}

// The rows with ink in column x, as a bit mask (bit y = row y).
unsigned ColumnRows(std::uint8_t ch, int x) {
    unsigned mask = 0;
    for (int y = 0; y < kRows; ++y)
        if (Pixel(ch, x, y)) mask |= 1u << y;
    return mask;
}

int RowWidth(std::uint8_t ch, int y) {
    return std::popcount(static_cast<unsigned>(FontGlyph(ch)[y]));
}
int ColumnHeight(std::uint8_t ch, int x) {
    return std::popcount(ColumnRows(ch, x));
}

// Where each edge of the cell is touched by ink: the pixels in the top and bottom rows and the
// rows with ink in the leftmost and rightmost columns.
struct Edges {
    unsigned top, bottom, left, right;
};

Edges EdgesOf(std::uint8_t ch) {
    return {FontGlyph(ch)[0], FontGlyph(ch)[kRows - 1], ColumnRows(ch, 0),
            ColumnRows(ch, kCols - 1)};
}

TEST(FontTest, BlanksAreBlankAndTextIsNot) {
    EXPECT_TRUE(Blank(' '));
    EXPECT_TRUE(Blank(0));
    EXPECT_TRUE(Blank(255));  // no-break space
    for (int ch : {int{'A'}, 17, 24, 25, 26, 27, 186, 187, 188, 196, 200, 201, 205, 217})
        EXPECT_FALSE(Blank(static_cast<std::uint8_t>(ch))) << "code " << ch;
}

// Every printable ASCII character has a glyph of its own, so the code-to-glyph lookup is right.
TEST(FontTest, PrintableAsciiGlyphsAreDistinct) {
    for (int a = 33; a < 127; ++a) {
        ASSERT_FALSE(Blank(static_cast<std::uint8_t>(a))) << "code " << a;
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(std::memcmp(FontGlyph(static_cast<std::uint8_t>(a)),
                                  FontGlyph(static_cast<std::uint8_t>(b)), kRows),
                      0)
                << "codes " << a << " and " << b;
    }
}

TEST(FontTest, DoubleLinesSpanTheCell) {
    // ═: two separate rows of full width, nothing else.
    int full_rows = 0;
    int first = -1;
    int last = -1;
    for (int y = 0; y < kRows; ++y) {
        std::uint8_t row = FontGlyph(205)[y];
        if (row == 0) continue;
        EXPECT_EQ(row, 0xff) << "row " << y;
        ++full_rows;
        if (first < 0) first = y;
        last = y;
    }
    EXPECT_EQ(full_rows, 2);
    EXPECT_GT(last - first, 1) << "the two lines of ═ touch";

    // ║: the same two separate pixels in every row, top to bottom.
    std::uint8_t bars = FontGlyph(186)[0];
    EXPECT_EQ(std::popcount(static_cast<unsigned>(bars)), 2);
    EXPECT_EQ(bars & (bars >> 1), 0) << "the two bars of ║ touch";
    for (int y = 1; y < kRows; ++y) EXPECT_EQ(FontGlyph(186)[y], bars) << "row " << y;
}

// A frame ╔═╗ / ║ ║ / ╚═╝ (and ─┘) must join up: where one character leaves its cell, the
// neighbour enters; the sides facing away from the frame stay empty.
TEST(FontTest, BoxCharactersJoinTheirNeighbours) {
    const Edges horizontal = EdgesOf(205);
    const Edges vertical = EdgesOf(186);
    ASSERT_EQ(horizontal.left, horizontal.right);
    ASSERT_EQ(vertical.top, vertical.bottom);

    struct Corner {
        int ch;
        bool opens_up, opens_down, opens_left, opens_right;
    };
    const Corner corners[] = {
        {201, false, true, false, true},  // ╔
        {187, false, true, true, false},  // ╗
        {200, true, false, false, true},  // ╚
        {188, true, false, true, false},  // ╝
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(testing::Message() << "code " << c.ch);
        Edges e = EdgesOf(static_cast<std::uint8_t>(c.ch));
        EXPECT_EQ(e.top, c.opens_up ? vertical.bottom : 0u);
        EXPECT_EQ(e.bottom, c.opens_down ? vertical.top : 0u);
        EXPECT_EQ(e.left, c.opens_left ? horizontal.right : 0u);
        EXPECT_EQ(e.right, c.opens_right ? horizontal.left : 0u);
    }

    // ╔ lies in its lower right: nothing in the cell's top rows or leftmost column.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(FontGlyph(201)[y], 0) << "row " << y;
    for (int y = 10; y < kRows; ++y) EXPECT_NE(FontGlyph(201)[y] & 0x0f, 0) << "row " << y;

    // ─ runs into ┘ from the left; ┘ leaves upwards and to the left only.
    Edges line = EdgesOf(196);
    Edges corner = EdgesOf(217);
    EXPECT_NE(line.left, 0u);
    EXPECT_EQ(line.left, line.right);
    EXPECT_EQ(corner.left, line.right);
    EXPECT_NE(corner.top, 0u);
    EXPECT_EQ(corner.bottom, 0u);
    EXPECT_EQ(corner.right, 0u);
}

// The head of an arrow is its widest part and lies on the side it points to; a flipped row or
// bit order in the conversion turns it round.
TEST(FontTest, ArrowsPointTheRightWay) {
    struct Arrow {
        int ch;
        int dx, dy;
    };
    const Arrow arrows[] = {{24, 0, -1}, {25, 0, 1}, {26, 1, 0}, {27, -1, 0}};
    for (const Arrow& a : arrows) {
        SCOPED_TRACE(testing::Message() << "code " << a.ch);
        auto ch = static_cast<std::uint8_t>(a.ch);
        int n = a.dy != 0 ? kRows : kCols;
        auto section = [&](int i) { return a.dy != 0 ? RowWidth(ch, i) : ColumnHeight(ch, i); };
        int first = -1;
        int last = -1;
        int widest = -1;
        for (int i = 0; i < n; ++i) {
            if (section(i) == 0) continue;
            if (first < 0) first = i;
            last = i;
            if (widest < 0 || section(i) > section(widest)) widest = i;
        }
        ASSERT_GE(first, 0);
        int direction = a.dy != 0 ? a.dy : a.dx;
        if (direction < 0)
            EXPECT_LT(2 * widest, first + last);
        else
            EXPECT_GT(2 * widest, first + last);
    }

    // ◄ narrows to a point on the left.
    int left = 0;
    while (left < kCols && ColumnHeight(17, left) == 0) ++left;
    int right = kCols - 1;
    while (right >= 0 && ColumnHeight(17, right) == 0) --right;
    ASSERT_LT(left, right);
    EXPECT_LT(ColumnHeight(17, left), ColumnHeight(17, right));
}

// 'L': the stem on the left and the foot at the bottom.
TEST(FontTest, LetterLStandsUpright) {
    int top = 0;
    while (top < kRows && FontGlyph('L')[top] == 0) ++top;
    int bottom = kRows - 1;
    while (bottom >= 0 && FontGlyph('L')[bottom] == 0) --bottom;
    ASSERT_LT(top, bottom);
    EXPECT_GT(RowWidth('L', bottom), RowWidth('L', top));
    int left = 0;
    while (left < kCols && ColumnHeight('L', left) == 0) ++left;
    int right = kCols - 1;
    while (right >= 0 && ColumnHeight('L', right) == 0) --right;
    ASSERT_LT(left, right);
    EXPECT_GT(ColumnHeight('L', left), ColumnHeight('L', right));
}

TEST(Cp437Test, PanelCharactersMapToUnicode) {
    const struct {
        int ch;
        char32_t expected;
    } cases[] = {
        {201, U'\u2554'}, {205, U'\u2550'}, {186, U'\u2551'}, {187, U'\u2557'}, {200, U'\u255A'},
        {188, U'\u255D'}, {24, U'\u2191'},  {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},
        {17, U'\u25C4'},  {196, U'\u2500'}, {217, U'\u2518'}, {'A', U'A'},      {' ', U' '},
        {0, U' '},        {1, U'\u263A'},   {127, U'\u2302'}, {128, U'\u00C7'}, {254, U'\u25A0'},
        {255, U'\u00A0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(c.ch))),
                  static_cast<std::uint32_t>(c.expected))
            << "code " << c.ch;
}

// The dump shows every code as a printable character of its own: no control characters, and no
// two codes alike except 0, which shows as a blank like the space.
TEST(Cp437Test, EveryCodeIsDistinctAndPrintable) {
    std::set<char32_t> seen;
    for (int ch = 1; ch < 256; ++ch) {
        char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(ch));
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "code " << ch;
        EXPECT_TRUE(seen.insert(u).second)
            << "code " << ch << " repeats U+" << std::hex << static_cast<std::uint32_t>(u);
    }
}

}  // namespace
}  // namespace orvane
