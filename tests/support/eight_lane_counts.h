// SPDX-License-Identifier: MIT
// The vector loops at the AVX-512 build's shape (8 lanes per register, 4 float and 3 fixed
// groups in flight) on a processor without AVX-512: each 512-bit operation is done as two
// 256-bit AVX2 halves that compute exactly what it computes lane by lane. The lane masks, lane
// books and staging arrays of that shape then run wherever the tests run.
#pragma once

#include <cstdint>

#include "calc/row_counts.h"

namespace orvane::test {

// Whether CountRowEightLanes can run here (AVX2 with FMA).
bool EightLanesSupported();
void CountRowEightLanes(const RowInput& in, std::uint8_t* counts);

}  // namespace orvane::test
