// SPDX-License-Identifier: MIT
// The deep pixels' vector loop (deep/lanes_body.h) in WebAssembly SIMD: 2 lanes of doubles, in
// the place of the SSE2 loop (the browser build's SSE2 width, as calc/row_counts_wasm.cpp is).
// Built only where the compiler targets WebAssembly SIMD.
#include <cstring>
#include <type_traits>

#include "deep/lanes.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

namespace orvane {
namespace deep_wasm {

struct Lanes {
    static constexpr int kCount = 2;
    typedef double V __attribute__((vector_size(16)));
    using M = decltype(V{} < V{});

    static V Gather(const double* base, const M& index) {
        return V{base[index[0]], base[index[1]]};
    }
    static V GatherR2(const double* r2, const M& j, const M& mask) {
        return V{mask[0] ? r2[j[0]] : 0.0, mask[1] ? r2[j[1]] : 0.0};
    }
    static unsigned Bits(const M& mask) {
        return static_cast<unsigned>(wasm_i64x2_bitmask(reinterpret_cast<v128_t>(mask)));
    }
};

#include "deep/lanes_body.h"

}  // namespace deep_wasm

bool CountLanesSse2(const LaneTask& task) {
    return deep_wasm::CountLanesBody(task);
}

}  // namespace orvane

#endif
