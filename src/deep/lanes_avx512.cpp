// SPDX-License-Identifier: MIT
// The deep pixels' vector loop (deep/lanes_body.h) for AVX512F: 8 lanes of doubles, the target set
// for this file alone; it runs only where the processor reports it (calc/row_counts.h).
#include <cstring>
#include <type_traits>

#include "deep/lanes.h"

#if defined(__x86_64__)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f")

namespace orvane {
namespace deep_avx512 {

struct Lanes {
    static constexpr int kCount = 8;
    typedef double V __attribute__((vector_size(64)));
    using M = decltype(V{} < V{});

    static V Gather(const double* base, const M& index) {
        // The masked form, as the plain one starts from an undefined vector.
        return reinterpret_cast<V>(_mm512_mask_i64gather_pd(
            _mm512_setzero_pd(), 0xff, reinterpret_cast<__m512i>(index), base, 8));
    }
    static V GatherR2(const double* r2, const M& j, const M& mask) {
        return reinterpret_cast<V>(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), Mask(mask),
                                                            reinterpret_cast<__m512i>(j), r2, 8));
    }
    static __mmask8 Mask(const M& mask) {
        return _mm512_test_epi64_mask(reinterpret_cast<__m512i>(mask),
                                      reinterpret_cast<__m512i>(mask));
    }
    static unsigned Bits(const M& mask) { return Mask(mask); }
};

#include "deep/lanes_body.h"

}  // namespace deep_avx512

bool CountLanesAvx512(const LaneTask& task) {
    return deep_avx512::CountLanesBody(task);
}

}  // namespace orvane

#pragma GCC pop_options

#else

namespace orvane {
bool CountLanesAvx512(const LaneTask& task) {
    return CountLanesScalar(task);
}
}  // namespace orvane

#endif
