// SPDX-License-Identifier: MIT
// The shown screen the window and the page share: the band of rows a present uploads, the
// cursor drawn into it, and the palette in each backend's pixel layout.
#include "platform/present_band.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvane {
namespace {

void Plot(Screen& s, int x, int y, int colour) {
    s.SetColor(colour);
    s.MoveTo(x, y);
    s.LineTo(x, y);
}

// Text cell (row, col) of the screen, 1-based, as the cursor's position.
void PlaceCursor(Screen& s, int row, int col, int colour) {
    s.SetTextPosition(row, col);
    s.SetTextColor(colour);
    s.DisplayCursor(true);
}

struct BandCase {
    const char* name;
    std::function<void(Screen&)> before;  // the screen at the first present
    std::function<void(Screen&)> change;  // what happens between the two presents
    Band band;                            // what the second present uploads
};

TEST(PresentBand, UploadsTheRowsFromTheFirstToTheLastThatChanged) {
    const auto nothing = [](Screen&) {};
    const std::vector<BandCase> cases = {
        {"nothing drawn", nothing, nothing, Band{}},
        {"one pixel", nothing, [](Screen& s) { Plot(s, 300, 100, 4); }, Band{100, 1}},
        {"the top and bottom rows", nothing,
         [](Screen& s) { Plot(s, 0, 0, 1), Plot(s, 639, 479, 2); }, Band{0, 480}},
        {"two rows far apart", nothing, [](Screen& s) { Plot(s, 5, 3, 9), Plot(s, 600, 400, 9); },
         Band{3, 398}},
        {"a pixel drawn again in its own colour", [](Screen& s) { Plot(s, 10, 10, 7); },
         [](Screen& s) { Plot(s, 10, 10, 7); }, Band{}},
        // The cursor's underline is the two lowest pixel rows of its cell.
        {"the cursor shown", nothing, [](Screen& s) { PlaceCursor(s, 2, 5, 14); }, Band{30, 2}},
        {"the cursor hidden", [](Screen& s) { PlaceCursor(s, 30, 80, 14); },
         [](Screen& s) { s.DisplayCursor(false); }, Band{478, 2}},
        {"the cursor moved down", [](Screen& s) { PlaceCursor(s, 2, 5, 14); },
         [](Screen& s) { s.SetTextPosition(10, 1); }, Band{30, 130}},
        {"the cursor in another colour", [](Screen& s) { PlaceCursor(s, 4, 1, 14); },
         [](Screen& s) { s.SetTextColor(3); }, Band{62, 2}},
        // Colours above 15 show as 15, so 15 and 20 look the same.
        {"the cursor from colour 15 to 20", [](Screen& s) { PlaceCursor(s, 4, 1, 15); },
         [](Screen& s) { s.SetTextColor(20); }, Band{}},
        {"a pixel under the shown cursor", [](Screen& s) { PlaceCursor(s, 3, 3, 14); },
         [](Screen& s) { Plot(s, 17, 47, 2); }, Band{}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        PresentBand band(PixelLayout::Argb);
        c.before(screen);
        EXPECT_EQ(band.Update(screen), (Band{0, Screen::kHeight})) << "the first present";
        c.change(screen);
        const Band second = band.Update(screen);
        EXPECT_EQ(second.first, c.band.first);
        EXPECT_EQ(second.rows, c.band.rows);
        EXPECT_EQ(band.Update(screen), Band{}) << "a present with no change in between";
    }
}

TEST(PresentBand, InvalidateUploadsEveryRowAgain) {
    Screen screen;
    PresentBand band(PixelLayout::RgbaBytes);
    band.Update(screen);
    band.Invalidate();
    EXPECT_EQ(band.Update(screen), (Band{0, Screen::kHeight}));
    EXPECT_EQ(band.Update(screen), Band{});
}

TEST(PresentBand, ShowsTheCursorAsAnUnderlineInTheTextColour) {
    struct Case {
        int row, col, colour;
        int shown_colour;
    };
    const std::vector<Case> cases = {
        {1, 1, 14, 14}, {2, 5, 3, 3}, {30, 80, 9, 9}, {15, 40, 20, 15}, {7, 12, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        Screen screen;
        // A picture behind the cursor, which it covers only on its own two rows.
        for (int y = 0; y < Screen::kHeight; ++y) Plot(screen, (y * 7) % 640, y, 1 + y % 15);
        PlaceCursor(screen, c.row, c.col, c.colour);
        PresentBand band(PixelLayout::Argb);
        band.Update(screen);
        const int x0 = (c.col - 1) * Screen::kCellWidth;
        const int y0 = c.row * Screen::kCellHeight - 2;
        for (int y = 0; y < Screen::kHeight; ++y) {
            for (int x = 0; x < Screen::kWidth; ++x) {
                const bool under = y >= y0 && y < y0 + 2 && x >= x0 && x < x0 + 8;
                ASSERT_EQ(band.shown()[y * Screen::kWidth + x],
                          under ? c.shown_colour : screen.Pixel(x, y))
                    << x << "," << y;
            }
        }
    }
}

TEST(PresentBand, PaletteInEachBackendsLayout) {
    struct Case {
        PixelLayout layout;
        int index;
        std::uint32_t pixel;
    };
    const std::vector<Case> cases = {
        {PixelLayout::Argb, 0, 0xFF000000u},       {PixelLayout::Argb, 1, 0xFF0000AAu},
        {PixelLayout::Argb, 6, 0xFFAA5500u},       {PixelLayout::Argb, 12, 0xFFFF5555u},
        {PixelLayout::Argb, 15, 0xFFFFFFFFu},      {PixelLayout::RgbaBytes, 0, 0xFF000000u},
        {PixelLayout::RgbaBytes, 1, 0xFFAA0000u},  {PixelLayout::RgbaBytes, 6, 0xFF0055AAu},
        {PixelLayout::RgbaBytes, 12, 0xFF5555FFu}, {PixelLayout::RgbaBytes, 15, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.index);
        EXPECT_EQ(PalettePixels(c.layout)[c.index], c.pixel);
    }
}

TEST(PresentBand, ConvertsTheBandRowsAtThePitchAndNothingElse) {
    Screen screen;
    for (int x = 0; x < Screen::kWidth; ++x) Plot(screen, x, 200, x % 16);
    Plot(screen, 3, 202, 12);
    PresentBand band(PixelLayout::Argb);
    band.Update(screen);
    // Any band of what is shown converts, whether or not it changed in the last Update.
    ASSERT_EQ(band.Update(screen), Band{});
    const Band all{199, 4};
    // A texture's rows may lie further apart than a row's pixels: the gap stays untouched.
    constexpr int kPitchPixels = Screen::kWidth + 10;
    constexpr std::uint32_t kUntouched = 0x12345678u;
    std::vector<std::uint32_t> out(kPitchPixels * all.rows + 1, kUntouched);
    band.Convert(all, out.data(), kPitchPixels * sizeof(std::uint32_t));
    const auto palette = PalettePixels(PixelLayout::Argb);
    for (int r = 0; r < all.rows; ++r) {
        for (int x = 0; x < kPitchPixels; ++x) {
            const std::uint32_t expected =
                x < Screen::kWidth ? palette[screen.Pixel(x, all.first + r)] : kUntouched;
            ASSERT_EQ(out[r * kPitchPixels + x], expected) << "row " << all.first + r << " x " << x;
        }
    }
    EXPECT_EQ(out.back(), kUntouched);
}

}  // namespace
}  // namespace orvane
