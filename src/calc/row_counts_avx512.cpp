// The inner loops in AVX-512 (foundation instructions only): 8 lanes of doubles or 64-bit
// integers per register. The target is set for this file alone; it runs only where the
// processor reports AVX-512F.
#include <cstdint>

#include "calc/row_counts.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from deliberately undefined registers, which its own
// uninitialised-value warnings then report in every file that inlines them.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")

namespace orvane {
namespace avx512 {

typedef double D8 __attribute__((vector_size(64)));
typedef float F8 __attribute__((vector_size(32)));
typedef unsigned long long U8 __attribute__((vector_size(64)));

struct Traits {
    static constexpr int kLanes = 8, kStride32 = 2;
    using D = D8;
    using F = F8;
    using U = U8;
    static D Splat(double v) { return (D)_mm512_set1_pd(v); }
    static U SplatU(std::uint32_t v) { return (U)_mm512_set1_epi64(v); }
    static F ToF(D v) { return (F)_mm512_cvtpd_ps((__m512d)v); }
    static D ToD(F v) { return (D)_mm512_cvtps_pd((__m256)v); }
    static D Fma(D a, D b, D c) { return (D)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c); }
    static unsigned GtBits(D a, D b) {
        return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_GT_OQ);
    }
    static unsigned EqBits(D a, D b) {
        return _mm512_cmp_pd_mask((__m512d)a, (__m512d)b, _CMP_EQ_OQ);
    }
    static U MulS32(U a, U b) { return (U)_mm512_mul_epi32((__m512i)a, (__m512i)b); }
    static U NegMask64(U a) { return (U)_mm512_srai_epi64((__m512i)a, 63); }
    static unsigned GtBits32(U a, U b) { return _mm512_cmpgt_epi32_mask((__m512i)a, (__m512i)b); }
    static unsigned EqBits32(U a, U b) { return _mm512_cmpeq_epi32_mask((__m512i)a, (__m512i)b); }
};

#include "calc/row_counts_body.h"

}  // namespace avx512

void CountRowAvx512(const RowInput& in, std::uint8_t* counts) {
    avx512::CountStretch<avx512::Traits, 4, 3>(in, counts);
}

}  // namespace orvane

#pragma GCC pop_options

#else

namespace orvane {
void CountRowAvx512(const RowInput& in, std::uint8_t* counts) {
    CountRowScalar(in, counts);
}
}  // namespace orvane

#endif
