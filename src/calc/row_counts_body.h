// SPDX-License-Identifier: MIT
// The vector inner loops, written once over a width's traits type V and compiled in each width's
// own file (row_counts_<width>.cpp), which includes this inside its own namespace after the
// target pragma, so that no inline function is shared between files of different targets.
// No #include here for that reason: the including file brings everything.
//
// How a loop stays bit-identical to the straightforward kernels:
// - Float engines: every lane holds a float32 value, widened to double where the scalar kernel
//   computes in double, and each assignment of the scalar kernel is done as there: the result
//   rounded once in double, then once to float32. The squares zr*zr and zi*zi are float32
//   multiplies: the exact double product of two floats rounded to float32 is the float32
//   product, rounded once. The escape sum zi*zi + zr2 and the new zi = (zr*zi)*2 + cim are fused
//   multiply-adds: both products are exact in double, so one rounding of the fused result is the
//   scalar's rounding of the sum.
// - Fixed engines: every lane is a 64-bit integer whose low 32 bits hold the 16.16 value; the
//   high bits are don't-care. FixMul is the exact signed 64-bit product of the low halves,
//   shifted right by 16 after adding 0xFFFF to a negative product (truncation toward zero, as
//   on the magnitudes), of which the low 32 bits are kept. The squares are never negative and
//   need no bias. Additions, the doubling and the escape compare look only at the low 32 bits.
// - A lane's count is the number of steps since it was loaded. A lane that escapes, or reaches
//   ITER at the step its deadline names, is stored and refilled at once with the next sample of
//   the stretch, so no lane waits for a slow neighbour; G independent groups of lanes are in
//   flight to hide the latency of each step. Lanes past the end of the stretch compute garbage,
//   masked off by `live`. The z of each group stays in registers: only a refill goes through
//   memory, and not even that where the width refills lanes in registers (AVX-512 with expand
//   loads, AVX2 with a permutation table and blends).

// A width's file may define ORVANE_ROW_INLINE to force the groups' lambdas inline where its
// compiler would leave them apart (their captured registers then go through memory).
#ifndef ORVANE_ROW_INLINE
#define ORVANE_ROW_INLINE
#endif

// Calls f(std::integral_constant<int, I>) for I = 0 .. G-1, so that each group's registers are
// named by a constant and never need an address.
template <int G, class F>
ORVANE_ROW_INLINE inline void ForGroups(F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) ORVANE_ROW_INLINE {
        (f(std::integral_constant<int, I>{}), ...);
    }
    (std::make_integer_sequence<int, G>{});
}

// Per group, which sample each lane holds, from which step, and the earliest deadline. The
// deadline of every lane is compared at a group's earliest deadline, the result masked by
// `live`; a lane that never held a survivor has a defined deadline all the same, so that no
// branch depends on an unset value (memcheck checks the compare, not the mask after it).
template <int L>
struct LaneBook {
    int index[L] = {};
    std::uint32_t deadline[L] = {};  // the step at which the lane completes ITER iterations
    unsigned live = 0;               // bit j for lane j
    std::uint32_t next_deadline = 0xFFFFFFFFu;

    void Renew() {
        next_deadline = 0xFFFFFFFFu;
        for (int j = 0; j < L; ++j) {
            if ((live >> j) & 1u) next_deadline = std::min(next_deadline, deadline[j]);
        }
    }
};

// Samples are counted in two passes. First each group of lanes takes a block of kLanes
// consecutive samples, every lane loaded at once, and runs it for at most kShortSteps steps:
// most samples of a picture escape within them. A lane that escapes only stops counting; once
// every lane of the block has escaped, or the steps are up, the group writes the block's counts
// at once, hands the samples still running (the survivors, with their z) to a queue and takes
// the next block, so that no group waits for the others and an escape takes no branch. The
// survivors then go into lanes that are refilled one by one as they finish, for the rest of
// their iterations.
constexpr int kShortSteps = 32;
constexpr int kChunk = 1024;  // samples per pass; longer stretches are cut into chunks

// What a width's traits may do in one instruction, and otherwise is done here lane by lane:
//   CountUp(cnt, lanes)         one more step counted on `lanes`
//   StoreCounts(to, lanes, cnt) the low byte of each lane of `lanes` to to[0 .. kLanes - 1]
//   CompressF / CompressU32 (to, lanes, v)  the lanes of `lanes` (float, or the low 32 bits),
//                               one after the other from `to`, which has room for kLanes
//   CompressIndex(to, lanes, base)  base + j for each lane j of `lanes`, the same way
template <class V>
constexpr bool kNativeBlocks = requires(typename V::U u, typename V::F f, unsigned lanes,
                                        std::uint8_t* bytes, float* floats, std::int32_t* ints) {
    V::CountUp(u, lanes);
    V::StoreCounts(bytes, lanes, u);
    V::CompressF(floats, lanes, f);
    V::CompressU32(ints, lanes, u);
    V::CompressIndex(ints, lanes, 0);
};

// The first pass's constants and, for widths that count lane by lane, the mask vectors. Each
// group's own state is kept in plain arrays of the loop, whose elements stay in registers only
// as long as no address of them is taken. A group without a block has only the bit above its
// lanes active, so that it never counts as finished.
template <class V>
struct Blocks {
    using U = typename V::U;
    static constexpr unsigned kFull = (1u << V::kLanes) - 1;
    static constexpr unsigned kNone = 1u << V::kLanes;
    // All ones in lane j of of[lanes] where bit j of lanes is set.
    struct Masks {
        U of[2u << V::kLanes];
        Masks() {
            for (unsigned lanes = 0; lanes < (2u << V::kLanes); ++lanes) {
                U m = V::SplatU(0);
                for (int j = 0; j < V::kLanes; ++j) m[j] = (lanes >> j) & 1u ? ~0ull : 0;
                of[lanes] = m;
            }
        }
    };
    struct NoMasks {};
    [[no_unique_address]] std::conditional_t<kNativeBlocks<V>, NoMasks, Masks> masks;

    // One more step counted on `lanes`.
    ORVANE_ROW_INLINE U CountUp(U counts, unsigned lanes) const {
        if constexpr (kNativeBlocks<V>) {
            return V::CountUp(counts, lanes);
        } else {
            return counts - masks.of[lanes];  // all ones is -1
        }
    }
    // The lanes of the block from sample `start` that hold samples of the chunk's `count`.
    static unsigned Valid(int start, int count) {
        return count - start >= V::kLanes ? kFull : (1u << (count - start)) - 1;
    }
};

template <class V>
void StoreBlockCounts(std::uint8_t* to, unsigned lanes, typename V::U counts) {
    if constexpr (kNativeBlocks<V>) {
        V::StoreCounts(to, lanes, counts);
    } else {
        alignas(64) std::uint64_t a[V::kLanes];
        V::StoreU(a, counts);
        for (int j = 0; j < V::kLanes; ++j) {
            if ((lanes >> j) & 1u) to[j] = static_cast<std::uint8_t>(a[j]);
        }
    }
}

// The second pass where a width's traits refill lanes in registers (see RunSurvivors):
//   Idx                       a vector of 32-bit lanes, one per lane of the loops
//   ExpandIdx(v, lanes, p)    v with the lanes of `lanes` loaded from p[0], p[1], ... in order
//   SetIdx(v, lanes, value)   v with `value` in the lanes of `lanes`
//   EqualIdx(v, value)        the lanes that hold `value`
//   MinIdx(v, lanes)          the least value of the lanes of `lanes`, 0xFFFFFFFF for none
//   StoreIdx(to, v)           every lane to to[0 .. kLanes - 1] (to has room for 16)
// and the kernels' ExpandF, ExpandFD, ExpandU32(v, lanes, p), which load floats, floats as
// doubles and 32-bit values as 64-bit lanes the same way; p has room for kLanes values.
// (A concept, so that traits without Idx are not asked for the rest.)
template <class V>
concept NativeRefill = requires {
    typename V::Idx;
}
&&requires(typename V::Idx v, unsigned lanes, std::int32_t* ints) {
    V::ExpandIdx(v, lanes, ints);
    V::SetIdx(v, lanes, 0u);
    V::EqualIdx(v, 0u);
    V::MinIdx(v, lanes);
    V::StoreIdx(ints, v);
};

// A refill loads kLanes values from the queue and keeps those of the lanes it fills: the values
// past the last survivor are set all the same, so that no load reads memory never written.
template <class V, class... T>
void ClearQueueEnd(int survivors, T*... queues) {
    (std::fill_n(queues + survivors, V::kLanes, T{}), ...);
}

// The lowest `n` lanes of `lanes`.
inline unsigned LowestLanes(unsigned lanes, int n) {
    for (int extra = __builtin_popcount(lanes) - n; extra > 0; --extra) {
        lanes &= ~(0x80000000u >> __builtin_clz(lanes));
    }
    return lanes;
}

// The second pass in registers: each group keeps the sample index and the deadline of each lane
// in vectors, and a finished lane is refilled by expanding the queue's next values into the
// free lanes, so that no lane goes through memory and no deadline is searched for. `step(I)`
// runs a step of group I and returns the lanes that escaped; `expand(I, lanes, at)` loads the
// queue's values from `at` on into those lanes of group I's z (and c).
template <class V, int G, class Step, class Expand>
ORVANE_ROW_INLINE inline void RunSurvivors(Step&& step, Expand&& expand,
                                           const std::int32_t* queue_index, int survivors,
                                           std::uint32_t iter, std::uint32_t rest,
                                           std::uint8_t* out) {
    using Idx = typename V::Idx;
    constexpr unsigned kFull = (1u << V::kLanes) - 1;
    Idx index[G], deadline[G];
    unsigned live[G];
    std::uint32_t soonest[G];
    int next = 0;
    // The free lanes of group I take the next survivors, for steps `from` on.
    auto refill = [&](auto I, unsigned lanes, std::uint32_t from) ORVANE_ROW_INLINE {
        const unsigned fill = LowestLanes(lanes, survivors - next);
        if (fill != 0) {
            expand(I, fill, next);
            index[I] = V::ExpandIdx(index[I], fill, queue_index + next);
            deadline[I] = V::SetIdx(deadline[I], fill, from + rest - 1);
            next += __builtin_popcount(fill);
        }
        live[I] = (live[I] & ~lanes) | fill;
        soonest[I] = V::MinIdx(deadline[I], live[I]);
    };
    ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
        live[I] = 0;
        index[I] = deadline[I] = V::SetIdx(Idx{}, kFull, 0u);
        refill(I, kFull, 0);
    });
    for (std::uint32_t t = 0;; ++t) {
        unsigned escaped[G], any = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            escaped[I] = step(I) & live[I];
            any |= escaped[I] | (t == soonest[I]);
        });
        if (any == 0) continue;
        unsigned still = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            unsigned finished = escaped[I];
            if (t == soonest[I]) finished |= V::EqualIdx(deadline[I], t) & live[I];
            if (finished != 0) {
                alignas(64) std::int32_t at[16], ends[16];
                V::StoreIdx(at, index[I]), V::StoreIdx(ends, deadline[I]);
                for (unsigned bits = finished; bits != 0; bits &= bits - 1) {
                    const int j = __builtin_ctz(bits);
                    out[at[j]] = static_cast<std::uint8_t>(
                        (escaped[I] >> j) & 1u
                            ? iter - 1 - (static_cast<std::uint32_t>(ends[j]) - t)
                            : iter);
                }
                refill(I, finished, t + 1);
            }
            still |= live[I];
        });
        if (still == 0) return;
    }
}

// kTinyZi: the row's imaginary constant is (nearly) zero, so that zi can shrink steadily along
// an orbit. A float32 multiply whose exact product falls below the normal range is slow on some
// processors (tens of cycles each); such a row forms zi * zi as the exact double product
// rounded once to float32, the same value, at the cost of one more conversion.
template <class V, bool kJulia, bool kTinyZi, int G>
void CountFloatChunk(const RowInput& in, int first, int count, std::uint8_t* out) {
    using D = typename V::D;
    using F = typename V::F;
    using U = typename V::U;
    // The survivors, one array per value; a block's are pushed whole.
    constexpr int kQueue = kChunk + V::kLanes;
    float queue_zr[kQueue], queue_zi[kQueue], queue_cre[kQueue];
    std::int32_t queue_index[kQueue];
    int survivors = 0;
    const D comp = V::Splat(in.comp);
    const D cim = V::Splat(kJulia ? static_cast<double>(in.cony) : static_cast<double>(in.y));
    const D cre_julia = V::Splat(static_cast<double>(in.conx));
    const std::uint32_t iter = in.iter;
    const std::uint32_t short_steps = std::min<std::uint32_t>(iter, kShortSteps);
    F zr[G], zi[G];  // z in float32
    D cre[G];        // Mandelbrot: x of each lane's sample
    const F zero = V::ToF(V::Splat(0.0));
    const F y_start = V::ToF(V::Splat(static_cast<double>(in.y)));

    auto step = [&](auto I) ORVANE_ROW_INLINE {
        const D zrd = V::ToD(zr[I]), zid = V::ToD(zi[I]);
        const D zr2 = V::ToD(zr[I] * zr[I]);
        D zi2, escape_sum;
        if constexpr (kTinyZi) {
            const D zi_square = zid * zid;  // exact
            zi2 = V::ToD(V::ToF(zi_square));
            escape_sum = zi_square + zr2;
        } else {
            zi2 = V::ToD(zi[I] * zi[I]);
            escape_sum = V::Fma(zid, zid, zr2);
        }
        const unsigned escaped = V::GtBits(escape_sum, comp);
        const D zi_next = V::Fma(zrd + zrd, zid, cim);
        const D zr_next = kJulia ? (cre_julia - zi2) + zr2 : (zr2 - zi2) + cre[I];
        zi[I] = V::ToF(zi_next);
        zr[I] = V::ToF(zr_next);
        return escaped;
    };

    // Pass 1: each group a block of V::kLanes consecutive samples at a time.
    using B = Blocks<V>;
    const B blocks;
    U counted[G];               // each lane's count so far
    unsigned active[G];         // lanes still running
    std::uint32_t last[G];      // the step after which the block is done, whatever escaped
    int start[G];               // its first sample
    std::uint32_t soonest = 0;  // the earliest of `last`
    int next_block = 0, busy = 0;
    auto find_soonest = [&] {
        soonest = 0xFFFFFFFFu;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE { soonest = std::min(soonest, last[I]); });
    };
    // Group I takes the next block, for steps `from` on.
    auto take = [&](auto I, std::uint32_t from) ORVANE_ROW_INLINE {
        const int k0 = next_block;
        if (k0 >= count) {
            // Idle: its steps compute on zeros, whose escapes nothing reads.
            active[I] = B::kNone, last[I] = 0xFFFFFFFFu;
            zr[I] = zi[I] = zero, cre[I] = V::Splat(0.0);
            return;
        }
        next_block += V::kLanes;
        ++busy;
        start[I] = k0;
        counted[I] = V::SplatU(0);
        last[I] = from + short_steps - 1;
        active[I] = B::Valid(k0, count);
        if (k0 + V::kLanes <= count) {
            const F x = V::LoadXs(in.xs + first + k0);
            if constexpr (kJulia) {
                zr[I] = x, zi[I] = y_start;
            } else {
                zr[I] = zi[I] = zero, cre[I] = V::ToD(x);
            }
            return;
        }
        alignas(64) float a_zr[2 * V::kLanes] = {}, a_zi[2 * V::kLanes] = {};
        alignas(64) double a_cre[V::kLanes] = {};
        for (int j = 0; k0 + j < count; ++j) {
            const float x = in.xs[first + k0 + j];
            if constexpr (kJulia) {
                a_zr[j] = x, a_zi[j] = in.y;
            } else {
                a_cre[j] = x;
            }
        }
        zr[I] = V::LoadF(a_zr), zi[I] = V::LoadF(a_zi), cre[I] = V::LoadD(a_cre);
    };
    // Group I's block is done after step t: its counts written, its survivors queued.
    auto finish = [&](auto I, std::uint32_t t) ORVANE_ROW_INLINE {
        const int k0 = start[I];
        StoreBlockCounts<V>(out + k0, B::Valid(k0, count), counted[I]);
        const unsigned left = active[I] & B::kFull;
        if (left != 0 && short_steps != iter) {
            if constexpr (kNativeBlocks<V>) {
                V::CompressF(queue_zr + survivors, left, zr[I]);
                V::CompressF(queue_zi + survivors, left, zi[I]);
                if constexpr (!kJulia) V::CompressF(queue_cre + survivors, left, V::ToF(cre[I]));
                V::CompressIndex(queue_index + survivors, left, k0);
                survivors += __builtin_popcount(left);
            } else {
                alignas(64) float a_zr[2 * V::kLanes], a_zi[2 * V::kLanes];
                alignas(64) double a_cre[V::kLanes];
                V::StoreF(a_zr, zr[I]), V::StoreF(a_zi, zi[I]), V::StoreD(a_cre, cre[I]);
                for (unsigned bits = left; bits != 0; bits &= bits - 1) {
                    const int j = __builtin_ctz(bits);
                    queue_zr[survivors] = a_zr[j], queue_zi[survivors] = a_zi[j];
                    if constexpr (!kJulia) queue_cre[survivors] = static_cast<float>(a_cre[j]);
                    queue_index[survivors++] = k0 + j;
                }
            }
        }
        --busy;
        take(I, t + 1);
    };
    ForGroups<G>([&](auto I) ORVANE_ROW_INLINE { take(I, 0); });
    find_soonest();
    // A chunk has a sample at least: some group has a block until the last one is done.
    for (std::uint32_t t = 0;; ++t) {
        unsigned done = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            active[I] &= ~(step(I) & active[I]);
            counted[I] = blocks.CountUp(counted[I], active[I]);
            done |= static_cast<unsigned>(active[I] == 0);
        });
        if ((done | static_cast<unsigned>(t == soonest)) != 0) {
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                if (active[I] == 0 || t == last[I]) finish(I, t);
            });
            if (busy == 0) break;
            find_soonest();
        }
    }
    if (survivors == 0) return;

    // Pass 2: the survivors, each lane refilled as soon as it finishes.
    const std::uint32_t rest = iter - short_steps;  // iterations left to every survivor
    if constexpr (NativeRefill<V>) {
        ClearQueueEnd<V>(survivors, queue_zr, queue_zi, queue_cre, queue_index);
        RunSurvivors<V, G>(
            step,
            [&](auto I, unsigned lanes, int at) ORVANE_ROW_INLINE {
                zr[I] = V::ExpandF(zr[I], lanes, queue_zr + at);
                zi[I] = V::ExpandF(zi[I], lanes, queue_zi + at);
                if constexpr (!kJulia) cre[I] = V::ExpandFD(cre[I], lanes, queue_cre + at);
            },
            queue_index, survivors, iter, rest, out);
        return;
    }
    LaneBook<V::kLanes> book[G];
    int next = 0;
    std::uint32_t t = 0;
    // Stores the finished lanes of group I (escaped at step t, or at their deadline; none when
    // `store` is false) and loads the next survivors into them, for step `from`.
    auto load = [&](auto I, unsigned lanes, std::uint32_t from, bool store, unsigned escaped)
                    ORVANE_ROW_INLINE {
                        auto& b = book[I];
                        alignas(64) float a_zr[2 * V::kLanes], a_zi[2 * V::kLanes];
                        alignas(64) double a_cre[V::kLanes];
                        V::StoreF(a_zr, zr[I]), V::StoreF(a_zi, zi[I]), V::StoreD(a_cre, cre[I]);
                        for (unsigned bits = lanes; bits != 0; bits &= bits - 1) {
                            const int j = __builtin_ctz(bits);
                            if (store) {
                                out[b.index[j]] = static_cast<std::uint8_t>(
                                    (escaped >> j) & 1u ? iter - 1 - (b.deadline[j] - t) : iter);
                            }
                            if (next >= survivors) {
                                b.live &= ~(1u << j);
                                continue;
                            }
                            b.index[j] = queue_index[next];
                            b.deadline[j] = from + rest - 1;
                            a_zr[j] = queue_zr[next], a_zi[j] = queue_zi[next];
                            if constexpr (!kJulia) a_cre[j] = queue_cre[next];
                            ++next;
                            b.live |= 1u << j;
                        }
                        zr[I] = V::LoadF(a_zr), zi[I] = V::LoadF(a_zi), cre[I] = V::LoadD(a_cre);
                        b.Renew();
                    };
    ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
        book[I].live = 0;
        load(I, (1u << V::kLanes) - 1, 0, false, 0);
    });
    for (;;) {
        unsigned escaped[G], any = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            escaped[I] = step(I) & book[I].live;
            any |= escaped[I] | (t == book[I].next_deadline);
        });
        if (any != 0) {
            unsigned live = 0;
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                unsigned finished = escaped[I];
                if (t == book[I].next_deadline) {
                    for (int j = 0; j < V::kLanes; ++j) {
                        if (book[I].deadline[j] == t) finished |= (book[I].live & (1u << j));
                    }
                }
                if (finished != 0) load(I, finished, t + 1, true, escaped[I]);
                live |= book[I].live;
            });
            if (live == 0) break;
        }
        ++t;
    }
}

template <class V, bool kJulia, int G>
void CountFixedChunk(const RowInput& in, int first, int count, std::uint8_t* out) {
    using U = typename V::U;
    // The survivors, one array per value; a block's are pushed whole.
    constexpr int kQueue = kChunk + V::kLanes;
    std::int32_t queue_zr[kQueue], queue_zi[kQueue], queue_cre[kQueue];
    std::int32_t queue_index[kQueue];
    int survivors = 0;
    const U comp = V::SplatU(static_cast<std::uint32_t>(in.comp_fix));
    const U cim = V::SplatU(static_cast<std::uint32_t>(kJulia ? in.cony_fix : in.y_fix));
    const U cre_julia = V::SplatU(static_cast<std::uint32_t>(in.conx_fix));
    const U round_bias = V::SplatU(0xFFFFu);
    const std::uint32_t iter = in.iter;
    const std::uint32_t short_steps = std::min<std::uint32_t>(iter, kShortSteps);
    U zr[G], zi[G];
    U cre[G];  // Mandelbrot: cx_fix of each lane's sample
    const U y_start = V::SplatU(static_cast<std::uint32_t>(in.y_fix));

    auto step = [&](auto I) ORVANE_ROW_INLINE {
        const U zi2 = V::MulS32(zi[I], zi[I]) >> 16;
        const U zr2 = V::MulS32(zr[I], zr[I]) >> 16;
        const U cross = V::MulS32(zr[I], zi[I]);
        const unsigned escaped = V::GtLanes32(zi2 + zr2, comp);
        // The truncated product doubled: bits 15 and up of the biased product, bit 0 cleared.
        zi[I] = (((cross + (V::NegMask64(cross) & round_bias)) >> 15) & ~1ull) + cim;
        zr[I] = zr2 - zi2 + (kJulia ? cre_julia : cre[I]);
        return escaped;
    };

    // Pass 1: each group a block of V::kLanes consecutive samples at a time.
    using B = Blocks<V>;
    const B blocks;
    U counted[G];               // each lane's count so far
    unsigned active[G];         // lanes still running
    std::uint32_t last[G];      // the step after which the block is done, whatever escaped
    int start[G];               // its first sample
    std::uint32_t soonest = 0;  // the earliest of `last`
    int next_block = 0, busy = 0;
    auto find_soonest = [&] {
        soonest = 0xFFFFFFFFu;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE { soonest = std::min(soonest, last[I]); });
    };
    // Group I takes the next block, for steps `from` on.
    auto take = [&](auto I, std::uint32_t from) ORVANE_ROW_INLINE {
        const int k0 = next_block;
        if (k0 >= count) {
            // Idle: its steps compute on zeros, whose escapes nothing reads.
            active[I] = B::kNone, last[I] = 0xFFFFFFFFu;
            zr[I] = zi[I] = cre[I] = V::SplatU(0);
            return;
        }
        next_block += V::kLanes;
        ++busy;
        start[I] = k0;
        counted[I] = V::SplatU(0);
        last[I] = from + short_steps - 1;
        active[I] = B::Valid(k0, count);
        if (k0 + V::kLanes <= count) {
            const U x = V::LoadXsFix(in.xs_fix + first + k0);
            if constexpr (kJulia) {
                zr[I] = x, zi[I] = y_start;
            } else {
                zr[I] = zi[I] = V::SplatU(0), cre[I] = x;
            }
            return;
        }
        alignas(64) std::uint64_t a_zr[V::kLanes] = {}, a_zi[V::kLanes] = {}, a_cre[V::kLanes] = {};
        for (int j = 0; k0 + j < count; ++j) {
            const std::uint32_t x = static_cast<std::uint32_t>(in.xs_fix[first + k0 + j]);
            if constexpr (kJulia) {
                a_zr[j] = x, a_zi[j] = static_cast<std::uint32_t>(in.y_fix);
            } else {
                a_cre[j] = x;
            }
        }
        zr[I] = V::LoadU(a_zr), zi[I] = V::LoadU(a_zi), cre[I] = V::LoadU(a_cre);
    };
    // Group I's block is done after step t: its counts written, its survivors queued.
    auto finish = [&](auto I, std::uint32_t t) ORVANE_ROW_INLINE {
        const int k0 = start[I];
        StoreBlockCounts<V>(out + k0, B::Valid(k0, count), counted[I]);
        const unsigned left = active[I] & B::kFull;
        if (left != 0 && short_steps != iter) {
            if constexpr (kNativeBlocks<V>) {
                V::CompressU32(queue_zr + survivors, left, zr[I]);
                V::CompressU32(queue_zi + survivors, left, zi[I]);
                if constexpr (!kJulia) V::CompressU32(queue_cre + survivors, left, cre[I]);
                V::CompressIndex(queue_index + survivors, left, k0);
                survivors += __builtin_popcount(left);
            } else {
                alignas(64) std::uint64_t a_zr[V::kLanes], a_zi[V::kLanes], a_cre[V::kLanes];
                V::StoreU(a_zr, zr[I]), V::StoreU(a_zi, zi[I]), V::StoreU(a_cre, cre[I]);
                for (unsigned bits = left; bits != 0; bits &= bits - 1) {
                    const int j = __builtin_ctz(bits);
                    queue_zr[survivors] = static_cast<std::int32_t>(a_zr[j]);
                    queue_zi[survivors] = static_cast<std::int32_t>(a_zi[j]);
                    if constexpr (!kJulia)
                        queue_cre[survivors] = static_cast<std::int32_t>(a_cre[j]);
                    queue_index[survivors++] = k0 + j;
                }
            }
        }
        --busy;
        take(I, t + 1);
    };
    ForGroups<G>([&](auto I) ORVANE_ROW_INLINE { take(I, 0); });
    find_soonest();
    // A chunk has a sample at least: some group has a block until the last one is done.
    for (std::uint32_t t = 0;; ++t) {
        unsigned done = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            active[I] &= ~(step(I) & active[I]);
            counted[I] = blocks.CountUp(counted[I], active[I]);
            done |= static_cast<unsigned>(active[I] == 0);
        });
        if ((done | static_cast<unsigned>(t == soonest)) != 0) {
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                if (active[I] == 0 || t == last[I]) finish(I, t);
            });
            if (busy == 0) break;
            find_soonest();
        }
    }
    if (survivors == 0) return;

    // Pass 2: the survivors, each lane refilled as soon as it finishes.
    const std::uint32_t rest = iter - short_steps;
    if constexpr (NativeRefill<V>) {
        ClearQueueEnd<V>(survivors, queue_zr, queue_zi, queue_cre, queue_index);
        RunSurvivors<V, G>(
            step,
            [&](auto I, unsigned lanes, int at) ORVANE_ROW_INLINE {
                zr[I] = V::ExpandU32(zr[I], lanes, queue_zr + at);
                zi[I] = V::ExpandU32(zi[I], lanes, queue_zi + at);
                if constexpr (!kJulia) cre[I] = V::ExpandU32(cre[I], lanes, queue_cre + at);
            },
            queue_index, survivors, iter, rest, out);
        return;
    }
    LaneBook<V::kLanes> book[G];
    int next = 0;
    std::uint32_t t = 0;
    auto load = [&](auto I, unsigned lanes, std::uint32_t from, bool store,
                    unsigned escaped) ORVANE_ROW_INLINE {
        auto& b = book[I];
        alignas(64) std::uint64_t a_zr[V::kLanes], a_zi[V::kLanes], a_cre[V::kLanes];
        V::StoreU(a_zr, zr[I]), V::StoreU(a_zi, zi[I]), V::StoreU(a_cre, cre[I]);
        for (unsigned bits = lanes; bits != 0; bits &= bits - 1) {
            const int j = __builtin_ctz(bits);
            if (store) {
                out[b.index[j]] = static_cast<std::uint8_t>(
                    (escaped >> j) & 1u ? iter - 1 - (b.deadline[j] - t) : iter);
            }
            if (next >= survivors) {
                b.live &= ~(1u << j);
                continue;
            }
            b.index[j] = queue_index[next];
            b.deadline[j] = from + rest - 1;
            a_zr[j] = static_cast<std::uint32_t>(queue_zr[next]);
            a_zi[j] = static_cast<std::uint32_t>(queue_zi[next]);
            if constexpr (!kJulia) a_cre[j] = static_cast<std::uint32_t>(queue_cre[next]);
            ++next;
            b.live |= 1u << j;
        }
        zr[I] = V::LoadU(a_zr), zi[I] = V::LoadU(a_zi), cre[I] = V::LoadU(a_cre);
        b.Renew();
    };
    ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
        book[I].live = 0;
        load(I, (1u << V::kLanes) - 1, 0, false, 0);
    });
    for (;;) {
        unsigned escaped[G], any = 0;
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            escaped[I] = step(I) & book[I].live;
            any |= escaped[I] | (t == book[I].next_deadline);
        });
        if (any != 0) {
            unsigned live = 0;
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                unsigned finished = escaped[I];
                if (t == book[I].next_deadline) {
                    for (int j = 0; j < V::kLanes; ++j) {
                        if (book[I].deadline[j] == t) finished |= (book[I].live & (1u << j));
                    }
                }
                if (finished != 0) load(I, finished, t + 1, true, escaped[I]);
                live |= book[I].live;
            });
            if (live == 0) break;
        }
        ++t;
    }
}

template <class V, int GFloat, int GFixed>
void CountStretch(const RowInput& in, std::uint8_t* out) {
    const float zi_constant = in.kind == EngineKind::JuliaFloat ? in.cony : in.y;
    const bool tiny_zi = zi_constant > -0x1p-20f && zi_constant < 0x1p-20f;
    for (int first = 0; first < in.count; first += kChunk) {
        const int n = std::min(kChunk, in.count - first);
        std::uint8_t* const to = out + first;
        switch (in.kind) {
            case EngineKind::MandelbrotFloat:
                if (tiny_zi) {
                    CountFloatChunk<V, false, true, GFloat>(in, first, n, to);
                } else {
                    CountFloatChunk<V, false, false, GFloat>(in, first, n, to);
                }
                break;
            case EngineKind::JuliaFloat:
                if (tiny_zi) {
                    CountFloatChunk<V, true, true, GFloat>(in, first, n, to);
                } else {
                    CountFloatChunk<V, true, false, GFloat>(in, first, n, to);
                }
                break;
            case EngineKind::MandelbrotFixed:
                CountFixedChunk<V, false, GFixed>(in, first, n, to);
                break;
            case EngineKind::JuliaFixed:
                CountFixedChunk<V, true, GFixed>(in, first, n, to);
                break;
        }
    }
}
