// SPDX-License-Identifier: MIT
// The deep pixels' vector loop (deep/lanes_body.h) for SSE2: 2 lanes of doubles, the target set
// for this file alone; it runs only where the processor reports it (calc/row_counts.h).
#include <cstring>
#include <type_traits>

#include "deep/lanes.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace orvane {
namespace deep_sse2 {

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
        return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(mask)));
    }
};

#include "deep/lanes_body.h"

}  // namespace deep_sse2

bool CountLanesSse2(const LaneTask& task) {
    return deep_sse2::CountLanesBody(task);
}

}  // namespace orvane

#pragma GCC pop_options

#elif !defined(__wasm_simd128__)

namespace orvane {
bool CountLanesSse2(const LaneTask& task) {
    return CountLanesScalar(task);
}
}  // namespace orvane

#endif
