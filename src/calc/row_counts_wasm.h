// SPDX-License-Identifier: MIT
// The inner loops in WebAssembly SIMD, the browser edition's 128-bit width (Lanes128,
// CountRowWasm128): the same 2 lanes of doubles or 64-bit integers per register as the SSE2
// loops, and the same arithmetic, so the counts are the same bit for bit. Written in
// WebAssembly's own operations they need no SSE2 emulation, and the signed 32 x 32-bit product
// is one instruction. Each browser build instantiates them in a file
// of its own, with the groups of lanes it keeps in flight (row_counts.h):
// row_counts_wasm_browser_one_thread.cpp and row_counts_wasm_browser_threads.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "calc/row_counts.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

namespace orvane {
namespace wasm {

typedef double D2 __attribute__((vector_size(16)));
typedef float F4 __attribute__((vector_size(16)));  // two of four used
typedef unsigned long long U2 __attribute__((vector_size(16)));

struct Traits {
    static constexpr int kLanes = 2;
    using D = D2;
    using F = F4;
    using U = U2;
    static D Splat(double v) { return (D)wasm_f64x2_splat(v); }
    static U SplatU(std::uint32_t v) { return (U)wasm_i64x2_splat(v); }
    static F ToF(D v) { return (F)wasm_f32x4_demote_f64x2_zero((v128_t)v); }
    static D ToD(F v) { return (D)wasm_f64x2_promote_low_f32x4((v128_t)v); }
    // The products that the fused forms take are exact in double: a multiply and an add round
    // the same.
    static D Fma(D a, D b, D c) { return a * b + c; }
    static unsigned GtBits(D a, D b) {
        return wasm_i64x2_bitmask(wasm_f64x2_gt((v128_t)a, (v128_t)b));
    }
    // The exact signed product of the low 32 bits of each lane.
    static U MulS32(U a, U b) {
        return (U)wasm_i64x2_extmul_low_i32x4(wasm_i32x4_shuffle((v128_t)a, (v128_t)a, 0, 2, 0, 2),
                                              wasm_i32x4_shuffle((v128_t)b, (v128_t)b, 0, 2, 0, 2));
    }
    // All ones in a lane that is negative as a 64-bit value.
    static U NegMask64(U a) {
        const v128_t sign = wasm_i32x4_shr((v128_t)a, 31);
        return (U)wasm_i32x4_shuffle(sign, sign, 1, 1, 3, 3);
    }
    // Lanes whose low 32 bits compare greater, signed: bits 0 and 2 of the 32-bit compare.
    static unsigned GtLanes32(U a, U b) {
        const unsigned gt = wasm_i32x4_bitmask(wasm_i32x4_gt((v128_t)a, (v128_t)b));
        return (gt & 1u) | ((gt >> 1) & 2u);
    }
    // The x of kLanes consecutive samples, as floats and as 16.16 values in 64-bit lanes.
    static F LoadXs(const float* p) { return (F)wasm_v128_load64_zero(p); }
    static U LoadXsFix(const std::int32_t* p) { return (U)wasm_u64x2_load32x2(p); }
    static void StoreF(float* to, F v) { wasm_v128_store(to, (v128_t)v); }
    static F LoadF(const float* from) { return (F)wasm_v128_load(from); }
    static void StoreD(double* to, D v) { wasm_v128_store(to, (v128_t)v); }
    static D LoadD(const double* from) { return (D)wasm_v128_load(from); }
    static void StoreU(std::uint64_t* to, U v) { wasm_v128_store(to, (v128_t)v); }
    static U LoadU(const std::uint64_t* from) { return (U)wasm_v128_load(from); }
};

// Clang leaves each group loop a function of its own, whose z registers then live in memory,
// loaded and stored at every step: inlined, they are WebAssembly locals.
#define ORVANE_ROW_INLINE __attribute__((always_inline))
#include "calc/row_counts_body.h"
#undef ORVANE_ROW_INLINE

}  // namespace wasm

}  // namespace orvane

#endif  // __wasm_simd128__
