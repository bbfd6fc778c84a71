// SPDX-License-Identifier: MIT
// The 128-bit loops of the browser's one-thread build, with its groups of lanes (row_counts.h).
#include "calc/row_counts_wasm.h"

#if defined(__wasm_simd128__)

namespace orvane {

void CountRowWasm128(const RowInput& in, std::uint8_t* counts) {
    wasm::CountStretch<wasm::Traits, kWasmOneThreadFloatGroups, kWasmOneThreadFixedGroups>(in,
                                                                                           counts);
}

}  // namespace orvane

#endif
