// SPDX-License-Identifier: MIT
// A second, plain writer of the image-file header for the tests: every field put at its byte
// offset by hand, little-endian, with no table shared with the program's own code.
#pragma once

#include <cstdint>
#include <vector>

#include "core/params.h"

namespace orvane::test {

std::vector<std::uint8_t> ReferenceHeader(const Params& a, const CalcState& c);

// Little-endian reads and writes at a byte offset of a file image.
std::int32_t ReadI32(const std::vector<std::uint8_t>& b, std::size_t at);
std::int16_t ReadI16(const std::vector<std::uint8_t>& b, std::size_t at);
float ReadF32(const std::vector<std::uint8_t>& b, std::size_t at);
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v);
void PutI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v);
void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v);

}  // namespace orvane::test
