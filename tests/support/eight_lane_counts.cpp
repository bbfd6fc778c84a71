// SPDX-License-Identifier: MIT
// 8-lane traits from pairs of AVX2 registers, each operation the per-lane equal of the AVX-512
// one in src/calc/row_counts_avx512.cpp, for the same loop body.
#include "support/eight_lane_counts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>

// The 512-bit values never cross a call that is not inlined in this file, so how the ABI would
// pass them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace orvane::test {
namespace eight_lanes {

// Carries out each eight-lane operation by splitting the operands with Low and High, running the
// AVX2 instruction on both halves and putting the results together with Join. Traits collects
// these operations, and the loop body included below it is compiled against them inside this
// namespace. CountRowEightLanes runs that loop with the AVX-512 group counts, so a caller asks
// EightLanesSupported first. On a target other than x86-64 the check answers false and the scalar
// count does the work.
typedef double D8 __attribute__((vector_size(64)));
typedef float F8 __attribute__((vector_size(32)));
typedef unsigned long long U8 __attribute__((vector_size(64)));

// The two 256-bit halves of a 512-bit value, lanes 0-3 and 4-7.
template <class Half, class Whole>
Half Low(Whole v) {
    // The size of Half decides how much is copied: 32 bytes of a D8 or U8, 16 bytes of an F8. The
    // copy keeps the bits and converts nothing.
    Half h;
    __builtin_memcpy(&h, &v, sizeof h);
    return h;
}
template <class Half, class Whole>
Half High(Whole v) {
    Half h;
    __builtin_memcpy(&h, reinterpret_cast<const char*>(&v) + sizeof h, sizeof h);
    return h;
}
template <class Whole, class Half>
Whole Join(Half low, Half high) {
    Whole v;
    __builtin_memcpy(&v, &low, sizeof low);
    __builtin_memcpy(reinterpret_cast<char*>(&v) + sizeof low, &high, sizeof high);
    return v;
}

struct Traits {
    static constexpr int kLanes = 8;
    using D = D8;
    using F = F8;
    using U = U8;
    static D Splat(double v) { return Join<D>(_mm256_set1_pd(v), _mm256_set1_pd(v)); }
    // The value is zero-extended into each 64-bit lane: 0xFFFFFFFF becomes 0x00000000FFFFFFFF,
    // which MulS32 still reads as -1 because it takes only the low 32 bits.
    static U SplatU(std::uint32_t v) {
        const __m256i h = _mm256_set1_epi64x(v);
        return Join<U>(h, h);
    }
    static F ToF(D v) {
        return Join<F>(_mm256_cvtpd_ps(Low<__m256d>(v)), _mm256_cvtpd_ps(High<__m256d>(v)));
    }
    static D ToD(F v) {
        return Join<D>(_mm256_cvtps_pd(Low<__m128>(v)), _mm256_cvtps_pd(High<__m128>(v)));
    }
    // Fused, with a single rounding at the end. A separate multiply and add would round twice and
    // could change a result in its last bit.
    static D Fma(D a, D b, D c) {
        return Join<D>(_mm256_fmadd_pd(Low<__m256d>(a), Low<__m256d>(b), Low<__m256d>(c)),
                       _mm256_fmadd_pd(High<__m256d>(a), High<__m256d>(b), High<__m256d>(c)));
    }
    // Bit i is set when lane i of a is greater. Each half yields four bits, and the upper four
    // move to bits 4-7: with lanes 1 and 6 greater, low is 2, high is 4 and the result is 66. A
    // NaN in either operand leaves its bit clear.
    static unsigned GtBits(D a, D b) {
        const int low =
            _mm256_movemask_pd(_mm256_cmp_pd(Low<__m256d>(a), Low<__m256d>(b), _CMP_GT_OQ));
        const int high =
            _mm256_movemask_pd(_mm256_cmp_pd(High<__m256d>(a), High<__m256d>(b), _CMP_GT_OQ));
        return static_cast<unsigned>(low | high << 4);
    }
    // Multiplies the low 32 bits of each lane as signed numbers into a full 64-bit product; the
    // upper 32 bits of the inputs have no effect.
    static U MulS32(U a, U b) {
        return Join<U>(_mm256_mul_epi32(Low<__m256i>(a), Low<__m256i>(b)),
                       _mm256_mul_epi32(High<__m256i>(a), High<__m256i>(b)));
    }
    // AVX2 has no arithmetic right shift for 64-bit lanes, so the sign is spread by comparing 0 >
    // a: all ones for a negative lane, zero otherwise.
    static U NegMask64(U a) {
        return Join<U>(_mm256_cmpgt_epi64(_mm256_setzero_si256(), Low<__m256i>(a)),
                       _mm256_cmpgt_epi64(_mm256_setzero_si256(), High<__m256i>(a)));
    }
    static unsigned GtLanes32(U a, U b) {
        auto half = [](__m256i x, __m256i y) {
            // The shift puts the low 32 bits, sign bit included, at the top of the lane, so the
            // 64-bit signed compare orders the lanes by those bits alone and whatever was in the
            // upper half drops out.
            return _mm256_movemask_pd(_mm256_castsi256_pd(
                _mm256_cmpgt_epi64(_mm256_slli_epi64(x, 32), _mm256_slli_epi64(y, 32))));
        };
        return static_cast<unsigned>(half(Low<__m256i>(a), Low<__m256i>(b)) |
                                     half(High<__m256i>(a), High<__m256i>(b)) << 4);
    }
    static F LoadXs(const float* p) { return (F)_mm256_loadu_ps(p); }
    // Sign-extended, as the AVX-512 load is; the loops read only the low 32 bits.
    static U LoadXsFix(const std::int32_t* p) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return Join<U>(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(x)),
                       _mm256_cvtepi32_epi64(_mm256_extracti128_si256(x, 1)));
    }
    // The aligned store and the load below need a 32-byte aligned address and may fault without
    // one. LoadXs and the memcpy versions take any address.
    static void StoreF(float* to, F v) { _mm256_store_ps(to, (__m256)v); }
    static F LoadF(const float* from) { return (F)_mm256_load_ps(from); }
    static void StoreD(double* to, D v) { __builtin_memcpy(to, &v, sizeof v); }
    static D LoadD(const double* from) {
        D v;
        __builtin_memcpy(&v, from, sizeof v);
        return v;
    }
    static void StoreU(std::uint64_t* to, U v) { __builtin_memcpy(to, &v, sizeof v); }
    static U LoadU(const std::uint64_t* from) {
        U v;
        __builtin_memcpy(&v, from, sizeof v);
        return v;
    }
};

#include "calc/row_counts_body.h"

}  // namespace eight_lanes

bool EightLanesSupported() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

void CountRowEightLanes(const RowInput& in, std::uint8_t* counts) {
    using eight_lanes::Traits;
    eight_lanes::CountStretch<Traits, kAvx512FloatGroups, kAvx512FixedGroups>(in, counts);
}

}  // namespace orvane::test

#pragma GCC pop_options

#else

namespace orvane::test {
bool EightLanesSupported() {
    return false;
}
void CountRowEightLanes(const RowInput& in, std::uint8_t* counts) {
    CountRowScalar(in, counts);
}
}  // namespace orvane::test

#endif
