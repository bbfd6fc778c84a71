// SPDX-License-Identifier: MIT
// Code page 437 to Unicode, for the text dumps that tests read.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The Unicode character that code page 437 shows for `ch` (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t ch);

// Appends `ch` as UTF-8 to `out`.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace orvane
