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
//   memory.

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

// Samples are counted in two passes. First in blocks of consecutive samples, every lane of a
// block loaded at once, for at most kShortSteps steps: most samples of a picture escape within
// them, and a lane that escapes costs one byte store. The samples still running then (the
// survivors, with their z) go through a queue into lanes that are refilled one by one as they
// finish, for the rest of their iterations.
constexpr int kShortSteps = 32;
constexpr int kChunk = 1024;  // samples per pass; longer stretches are cut into chunks

// kTinyZi: the row's imaginary constant is (nearly) zero, so that zi can shrink steadily along
// an orbit. A float32 multiply whose exact product falls below the normal range is slow on some
// processors (tens of cycles each); such a row forms zi * zi as the exact double product
// rounded once to float32, the same value, at the cost of one more conversion.
template <class V, bool kJulia, bool kTinyZi, int G>
void CountFloatChunk(const RowInput& in, int first, int count, std::uint8_t* out) {
    using D = typename V::D;
    using F = typename V::F;
    struct Survivor {
        float zr, zi, cre;
        int index;
    };
    Survivor queue[kChunk];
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

    // Pass 1: blocks of G * V::kLanes consecutive samples.
    for (int base = 0; base < count; base += G * V::kLanes) {
        unsigned active[G];
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            const int k0 = base + I * V::kLanes;
            if (k0 + V::kLanes <= count) {
                const F x = V::LoadXs(in.xs + first + k0);
                if constexpr (kJulia) {
                    zr[I] = x, zi[I] = y_start;
                } else {
                    zr[I] = zi[I] = zero, cre[I] = V::ToD(x);
                }
                active[I] = (1u << V::kLanes) - 1;
                return;
            }
            alignas(64) float a_zr[2 * V::kLanes] = {}, a_zi[2 * V::kLanes] = {};
            alignas(64) double a_cre[V::kLanes] = {};
            active[I] = 0;
            for (int j = 0; j < V::kLanes; ++j) {
                const int k = base + I * V::kLanes + j;
                if (k >= count) break;
                const float x = in.xs[first + k];
                if constexpr (kJulia) {
                    a_zr[j] = x, a_zi[j] = in.y;
                } else {
                    a_cre[j] = x;
                }
                active[I] |= 1u << j;
            }
            zr[I] = V::LoadF(a_zr), zi[I] = V::LoadF(a_zi), cre[I] = V::LoadD(a_cre);
        });
        unsigned any_active = 1;
        for (std::uint32_t s = 0; s < short_steps && any_active != 0; ++s) {
            unsigned escaped[G], any = 0;
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                escaped[I] = step(I) & active[I];
                any |= escaped[I];
            });
            if (any != 0) {
                any_active = 0;
                ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                    for (unsigned bits = escaped[I]; bits != 0; bits &= bits - 1) {
                        out[base + I * V::kLanes + __builtin_ctz(bits)] =
                            static_cast<std::uint8_t>(s);
                    }
                    active[I] &= ~escaped[I];
                    any_active |= active[I];
                });
            }
        }
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            if (active[I] == 0) return;
            alignas(64) float a_zr[2 * V::kLanes], a_zi[2 * V::kLanes];
            alignas(64) double a_cre[V::kLanes];
            V::StoreF(a_zr, zr[I]), V::StoreF(a_zi, zi[I]), V::StoreD(a_cre, cre[I]);
            for (unsigned bits = active[I]; bits != 0; bits &= bits - 1) {
                const int j = __builtin_ctz(bits);
                const int k = base + I * V::kLanes + j;
                if (short_steps == iter) {
                    out[k] = static_cast<std::uint8_t>(iter);
                } else {
                    queue[survivors++] = {a_zr[j], a_zi[j], static_cast<float>(a_cre[j]), k};
                }
            }
        });
    }
    if (survivors == 0) return;

    // Pass 2: the survivors, each lane refilled as soon as it finishes.
    const std::uint32_t rest = iter - short_steps;  // iterations left to every survivor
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
                            const Survivor& q = queue[next++];
                            b.index[j] = q.index;
                            b.deadline[j] = from + rest - 1;
                            a_zr[j] = q.zr, a_zi[j] = q.zi, a_cre[j] = q.cre;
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
    struct Survivor {
        std::int32_t zr, zi, cre;
        int index;
    };
    Survivor queue[kChunk];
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

    // Pass 1: blocks of G * V::kLanes consecutive samples.
    for (int base = 0; base < count; base += G * V::kLanes) {
        unsigned active[G];
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            const int k0 = base + I * V::kLanes;
            if (k0 + V::kLanes <= count) {
                const U x = V::LoadXsFix(in.xs_fix + first + k0);
                if constexpr (kJulia) {
                    zr[I] = x, zi[I] = y_start;
                } else {
                    zr[I] = zi[I] = V::SplatU(0), cre[I] = x;
                }
                active[I] = (1u << V::kLanes) - 1;
                return;
            }
            alignas(64) std::uint64_t a_zr[V::kLanes] = {}, a_zi[V::kLanes] = {},
                                      a_cre[V::kLanes] = {};
            active[I] = 0;
            for (int j = 0; j < V::kLanes; ++j) {
                const int k = base + I * V::kLanes + j;
                if (k >= count) break;
                const std::uint32_t x = static_cast<std::uint32_t>(in.xs_fix[first + k]);
                if constexpr (kJulia) {
                    a_zr[j] = x, a_zi[j] = static_cast<std::uint32_t>(in.y_fix);
                } else {
                    a_cre[j] = x;
                }
                active[I] |= 1u << j;
            }
            zr[I] = V::LoadU(a_zr), zi[I] = V::LoadU(a_zi), cre[I] = V::LoadU(a_cre);
        });
        unsigned any_active = 1;
        for (std::uint32_t s = 0; s < short_steps && any_active != 0; ++s) {
            unsigned escaped[G], any = 0;
            ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                escaped[I] = step(I) & active[I];
                any |= escaped[I];
            });
            if (any != 0) {
                any_active = 0;
                ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
                    for (unsigned bits = escaped[I]; bits != 0; bits &= bits - 1) {
                        out[base + I * V::kLanes + __builtin_ctz(bits)] =
                            static_cast<std::uint8_t>(s);
                    }
                    active[I] &= ~escaped[I];
                    any_active |= active[I];
                });
            }
        }
        ForGroups<G>([&](auto I) ORVANE_ROW_INLINE {
            if (active[I] == 0) return;
            alignas(64) std::uint64_t a_zr[V::kLanes], a_zi[V::kLanes], a_cre[V::kLanes];
            V::StoreU(a_zr, zr[I]), V::StoreU(a_zi, zi[I]), V::StoreU(a_cre, cre[I]);
            for (unsigned bits = active[I]; bits != 0; bits &= bits - 1) {
                const int j = __builtin_ctz(bits);
                const int k = base + I * V::kLanes + j;
                if (short_steps == iter) {
                    out[k] = static_cast<std::uint8_t>(iter);
                } else {
                    queue[survivors++] = {static_cast<std::int32_t>(a_zr[j]),
                                          static_cast<std::int32_t>(a_zi[j]),
                                          static_cast<std::int32_t>(a_cre[j]), k};
                }
            }
        });
    }
    if (survivors == 0) return;

    // Pass 2: the survivors, each lane refilled as soon as it finishes.
    const std::uint32_t rest = iter - short_steps;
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
            const Survivor& q = queue[next++];
            b.index[j] = q.index;
            b.deadline[j] = from + rest - 1;
            a_zr[j] = static_cast<std::uint32_t>(q.zr), a_zi[j] = static_cast<std::uint32_t>(q.zi);
            a_cre[j] = static_cast<std::uint32_t>(q.cre);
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
