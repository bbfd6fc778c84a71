// SPDX-License-Identifier: MIT
// The standard 16-colour VGA palette that every colour index of the screen is shown in: by the
// window when it presents a frame and by the headless screenshot.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

// Colour index 0..15 as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace orvane
