// SPDX-License-Identifier: MIT
// The shown rows, their changed band and its conversion.
#include "platform/present_band.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"

namespace orvane {

namespace {
// Offset inside a 16-row cell: 14, so the underline covers cell rows 14 and 15.
constexpr int kCursorTopRow = Screen::kCellHeight - 2;  // the underline's two pixel rows
}  // namespace

std::array<std::uint32_t, 16> PalettePixels(PixelLayout layout) {
    std::array<std::uint32_t, 16> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t rgb = kVgaPalette[i];
        // The byte layout swaps red and blue so that red lands in the lowest byte: 0xAA5500
        // becomes 0xFF0055AA.
        pixels[i] = layout == PixelLayout::Argb
                        ? 0xFF000000u | rgb
                        : 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    }
    return pixels;
}

PresentBand::PresentBand(PixelLayout layout)
    : palette_(PalettePixels(layout)), shown_(Screen::kWidth * Screen::kHeight) {}

Band PresentBand::Update(const Screen& screen) {
    const bool cursor = screen.cursor_visible();
    // Cursor rows are 1-based: row 2 gives pixel rows 30 to 31.
    const int cursor_y0 = (screen.cursor_row() - 1) * Screen::kCellHeight + kCursorTopRow;
    const int cursor_y1 = screen.cursor_row() * Screen::kCellHeight - 1;
    const int cursor_x0 = (screen.cursor_col() - 1) * Screen::kCellWidth;
    const auto cursor_colour = static_cast<std::uint8_t>(std::min(screen.text_color(), 15));
    int first = Screen::kHeight, last = -1;
    for (int y = 0; y < Screen::kHeight; ++y) {
        // The cursor is drawn into a copy, since the screen's own pixels must stay without it.
        // Comparing that copy means a moved cursor marks both its old and new rows.
        std::uint8_t row[Screen::kWidth];
        std::memcpy(row, screen.pixels() + y * Screen::kWidth, Screen::kWidth);
        if (cursor && y >= cursor_y0 && y <= cursor_y1) {
            std::fill_n(row + cursor_x0, Screen::kCellWidth, cursor_colour);
        }
        std::uint8_t* shown = shown_.data() + y * Screen::kWidth;
        // shown_ starts as zeros, so without filled_ a first all-black screen would count as
        // unchanged.
        if (filled_ && std::memcmp(row, shown, Screen::kWidth) == 0) continue;
        std::memcpy(shown, row, Screen::kWidth);
        first = std::min(first, y);
        // Unchanged rows in between are included: changes in rows 10 and 200 alone give first 10,
        // rows 191.
        last = y;
    }
    filled_ = true;
    if (last < first) return Band{};
    return Band{first, last - first + 1};
}

void PresentBand::Convert(Band band, void* out, std::ptrdiff_t pitch) const {
    for (int r = 0; r < band.rows; ++r) {
        // pitch counts bytes, so the row step comes before the cast to 32-bit pixels.
        auto* pixels =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out) + r * pitch);
        const std::uint8_t* in = shown_.data() + (band.first + r) * Screen::kWidth;
        for (int x = 0; x < Screen::kWidth; ++x) pixels[x] = palette_[in[x] & 15];
    }
}

}  // namespace orvane
