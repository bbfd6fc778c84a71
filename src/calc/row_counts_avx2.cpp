// SPDX-License-Identifier: MIT
// The inner loops in AVX2 with FMA: 4 lanes of doubles or 64-bit integers per register. The
// target is set for this file alone; it runs only where the processor reports both.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "calc/row_counts.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace orvane {
namespace avx2 {

typedef double D4 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef unsigned long long U4 __attribute__((vector_size(32)));
typedef unsigned I4 __attribute__((vector_size(16)));

// For each set of lanes, the permutation that puts the queue's values in its lanes by rank,
// and the set as masks of 32-bit and 64-bit lanes.
struct RefillTables {
    alignas(16) std::int32_t rank[16][4] = {};
    alignas(16) std::int32_t mask32[16][4] = {};
    alignas(32) std::int64_t mask64[16][4] = {};
    constexpr RefillTables() {
        for (unsigned lanes = 0; lanes < 16; ++lanes) {
            int taken = 0;
            for (int j = 0; j < 4; ++j) {
                const bool set = (lanes >> j) & 1u;
                rank[lanes][j] = set ? taken++ : 0;
                mask32[lanes][j] = set ? -1 : 0;
                mask64[lanes][j] = set ? -1 : 0;
            }
        }
    }
};
constexpr RefillTables kTables{};

struct Traits {
    static constexpr int kLanes = 4;
    using D = D4;
    using F = F4;
    using U = U4;
    static D Splat(double v) { return (D)_mm256_set1_pd(v); }
    static U SplatU(std::uint32_t v) { return (U)_mm256_set1_epi64x(v); }
    static F ToF(D v) { return (F)_mm256_cvtpd_ps((__m256d)v); }
    static D ToD(F v) { return (D)_mm256_cvtps_pd((__m128)v); }
    static D Fma(D a, D b, D c) { return (D)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
    static unsigned GtBits(D a, D b) {
        return static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd((__m256d)a, (__m256d)b, _CMP_GT_OQ)));
    }
    static U MulS32(U a, U b) { return (U)_mm256_mul_epi32((__m256i)a, (__m256i)b); }
    static U NegMask64(U a) { return (U)_mm256_cmpgt_epi64(_mm256_setzero_si256(), (__m256i)a); }
    // Lanes whose low 32 bits compare greater, signed: the compare's low halves moved up to
    // the sign bits that the mask reads.
    static unsigned GtLanes32(U a, U b) {
        const __m256i gt = _mm256_cmpgt_epi32((__m256i)a, (__m256i)b);
        return static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(gt, 32))));
    }
    // The x of kLanes consecutive samples, as floats and as 16.16 values in 64-bit lanes.
    static F LoadXs(const float* p) { return (F)_mm_loadu_ps(p); }
    static U LoadXsFix(const std::int32_t* p) {
        return (U)_mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void StoreF(float* to, F v) { _mm_store_ps(to, (__m128)v); }
    static F LoadF(const float* from) { return (F)_mm_load_ps(from); }
    static void StoreD(double* to, D v) { _mm256_store_pd(to, (__m256d)v); }
    static D LoadD(const double* from) { return (D)_mm256_load_pd(from); }
    static void StoreU(std::uint64_t* to, U v) { _mm256_store_si256((__m256i*)to, (__m256i)v); }
    static U LoadU(const std::uint64_t* from) { return (U)_mm256_load_si256((const __m256i*)from); }

    // The second pass's refills (row_counts_body.h). AVX2 has no expand: a lane set takes the
    // queue's value of its rank among the set's lanes through a permutation from a table, and a
    // blend keeps the others; the index and deadline of each lane are four 32-bit lanes.
    using Idx = I4;
    static __m128i Rank(unsigned lanes) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.rank[lanes]));
    }
    static __m128i Mask32(unsigned lanes) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(kTables.mask32[lanes]));
    }
    static __m256i Mask64(unsigned lanes) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(kTables.mask64[lanes]));
    }
    // The four values from `from` on, placed by rank in the lanes of `lanes`.
    static __m128 Spread(unsigned lanes, const void* from) {
        return _mm_permutevar_ps(_mm_loadu_ps(static_cast<const float*>(from)), Rank(lanes));
    }
    static F ExpandF(F v, unsigned lanes, const float* from) {
        return (F)_mm_blendv_ps((__m128)v, Spread(lanes, from), _mm_castsi128_ps(Mask32(lanes)));
    }
    static D ExpandFD(D v, unsigned lanes, const float* from) {
        return (D)_mm256_blendv_pd((__m256d)v, _mm256_cvtps_pd(Spread(lanes, from)),
                                   _mm256_castsi256_pd(Mask64(lanes)));
    }
    static U ExpandU32(U v, unsigned lanes, const std::int32_t* from) {
        const __m256i wide = _mm256_cvtepi32_epi64(_mm_castps_si128(Spread(lanes, from)));
        return (U)_mm256_blendv_epi8((__m256i)v, wide, Mask64(lanes));
    }
    static Idx ExpandIdx(Idx v, unsigned lanes, const std::int32_t* from) {
        return (Idx)_mm_blendv_epi8((__m128i)v, _mm_castps_si128(Spread(lanes, from)),
                                    Mask32(lanes));
    }
    static Idx SetIdx(Idx v, unsigned lanes, std::uint32_t value) {
        return (Idx)_mm_blendv_epi8((__m128i)v, _mm_set1_epi32(static_cast<int>(value)),
                                    Mask32(lanes));
    }
    static unsigned EqualIdx(Idx v, std::uint32_t value) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(
            _mm_cmpeq_epi32((__m128i)v, _mm_set1_epi32(static_cast<int>(value))))));
    }
    static std::uint32_t MinIdx(Idx v, unsigned lanes) {
        __m128i m = _mm_blendv_epi8(_mm_set1_epi32(-1), (__m128i)v, Mask32(lanes));
        m = _mm_min_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_min_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(m));
    }
    static void StoreIdx(std::int32_t* to, Idx v) { _mm_store_si128((__m128i*)to, (__m128i)v); }
};

// Every group's lambda inline, as in the AVX-512 file: the second pass's refills keep each
// group's lanes in vectors that a lambda left apart would take the address of.
#define ORVANE_ROW_INLINE __attribute__((always_inline))
#include "calc/row_counts_body.h"
#undef ORVANE_ROW_INLINE

}  // namespace avx2

void CountRowAvx2(const RowInput& in, std::uint8_t* counts) {
    avx2::CountStretch<avx2::Traits, kAvx2FloatGroups, kAvx2FixedGroups>(in, counts);
}

}  // namespace orvane

#pragma GCC pop_options

#else

namespace orvane {
void CountRowAvx2(const RowInput& in, std::uint8_t* counts) {
    CountRowScalar(in, counts);
}
}  // namespace orvane

#endif
