// SPDX-License-Identifier: MIT
// The deep pixels' vector loop (deep/lanes_body.h) for AVX2: 4 lanes of doubles, the target set
// for this file alone; it runs only where the processor reports it (calc/row_counts.h).
#include <cstring>
#include <type_traits>

#include "deep/lanes.h"

#if defined(__x86_64__)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace orvane {
namespace deep_avx2 {

struct Lanes {
    static constexpr int kCount = 4;
    typedef double V __attribute__((vector_size(32)));
    using M = decltype(V{} < V{});

    static V Gather(const double* base, const M& index) {
        return reinterpret_cast<V>(_mm256_i64gather_pd(base, reinterpret_cast<__m256i>(index), 8));
    }
    static V GatherR2(const double* r2, const M& j, const M& mask) {
        return reinterpret_cast<V>(_mm256_mask_i64gather_pd(_mm256_setzero_pd(), r2,
                                                            reinterpret_cast<__m256i>(j),
                                                            reinterpret_cast<__m256d>(mask), 8));
    }
    static unsigned Bits(const M& mask) {
        return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(mask)));
    }
};

#include "deep/lanes_body.h"

}  // namespace deep_avx2

bool CountLanesAvx2(const LaneTask& task) {
    return deep_avx2::CountLanesBody(task);
}

}  // namespace orvane

#pragma GCC pop_options

#else

namespace orvane {
bool CountLanesAvx2(const LaneTask& task) {
    return CountLanesScalar(task);
}
}  // namespace orvane

#endif
