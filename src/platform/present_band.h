// SPDX-License-Identifier: MIT
// What the window and the page show of the screen, shared by both: the screen's colour indices
// with the text cursor drawn in (an underline in the text colour over its cell's two lowest pixel
// rows), the band of rows that changed since the last present, and that band in the 32-bit
// pixels the backend uploads. During a calculation the band is a few rows, so a present converts
// and uploads only those. A backend keeps one PresentBand and uploads what it converts; when
// the shown pixels are lost (a new texture, a failed upload) it calls Invalidate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace orvane {

// How a backend's 32-bit pixels hold a colour.
enum class PixelLayout {
    Argb,       // one value 0xAARRGGBB (the window's ARGB8888 texture)
    RgbaBytes,  // the bytes R, G, B, A in memory (a canvas's ImageData on a little-endian machine)
};

// The VGA palette (platform/palette.h), opaque, as pixels of `layout`.
std::array<std::uint32_t, 16> PalettePixels(PixelLayout layout);

// Rows first .. first + rows - 1; no rows when nothing changed.
struct Band {
    int first = 0;
    int rows = 0;
    bool operator==(const Band&) const = default;
};

class PresentBand {
  public:
    explicit PresentBand(PixelLayout layout);

    // Forgets what was shown: the next Update counts every row as changed.
    void Invalidate() { filled_ = false; }
    // Takes the screen with its cursor as what is shown now and returns the band from the first
    // to the last row that differs from what was shown before (every row after Invalidate).
    Band Update(const Screen& screen);
    // Converts the band's rows of what is shown into pixels: its first row at `out`, each next
    // row `pitch` bytes further.
    void Convert(Band band, void* out, std::ptrdiff_t pitch) const;

    // The colour indices shown, row by row, Screen::kWidth to a row.
    const std::uint8_t* shown() const { return shown_.data(); }

  private:
    std::array<std::uint32_t, 16> palette_;
    std::vector<std::uint8_t> shown_;
    bool filled_ = false;
};

}  // namespace orvane
