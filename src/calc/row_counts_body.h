// The vector inner loops, written once over a width's traits type V and compiled in each width's
// own file (row_counts_<width>.cpp), which includes this inside its own namespace after the
// target pragma, so that no inline function is shared between files of different targets.
// No #include here for that reason: the including file brings everything.
//
// How a loop stays bit-identical to the straightforward kernels:
// - Float engines: every lane is a double holding a float32 value, and each assignment of the
//   scalar kernel is done as there: the result rounded once in double, then once to float32.
//   The squares zr*zr and zi*zi are float32 multiplies: the exact double product of two floats
//   rounded to float32 is the float32 product, rounded once. The escape sum zi*zi + zr2 and the
//   new zi = (zr*zi)*2 + cim are fused multiply-adds: both products are exact in double, so one
//   rounding of the fused result is the scalar's rounding of the sum.
// - Fixed engines: every lane is a 64-bit integer whose low 32 bits hold the 16.16 value; the
//   high bits are don't-care. FixMul is the exact signed 64-bit product of the low halves,
//   shifted right by 16 after adding 0xFFFF to a negative product (truncation toward zero, as
//   on the magnitudes), of which the low 32 bits are kept. The squares are never negative and
//   need no bias. Additions, the doubling and the escape compare look only at the low 32 bits.
// - A lane's count is the number of steps since it was loaded: each lane holds the step at which
//   it reaches ITER, compared against the step counter. A lane that escapes or reaches ITER is
//   stored and refilled at once with the next sample of the stretch, so no lane waits for a slow
//   neighbour; G independent groups of lanes are in flight to hide the latency of each step.
//   Finished lanes past the end of the stretch keep computing garbage, masked off by `live`.

template <class V, bool kJulia, int G>
void CountFloatStretch(const RowInput& in, std::uint8_t* out) {
    using D = typename V::D;
    using F = typename V::F;
    constexpr int L = V::kLanes;
    struct Group {
        F zrf, zif;  // z in float32, for the float32 squares
        D zr, zi;    // the same values in double
        D cre;       // Mandelbrot: x of each lane's sample
        D dl;        // step at which the lane reaches ITER
    };
    Group g[G];
    int index[G][L];
    double start[G][L];
    unsigned live[G];
    const D comp = V::Splat(in.comp);
    const D cim = V::Splat(kJulia ? static_cast<double>(in.cony) : static_cast<double>(in.y));
    const D cre_julia = V::Splat(static_cast<double>(in.conx));
    const int iter = in.iter;
    int next = 0;
    double t = 0;

    auto load = [&](int gi, int j, double at) {
        Group& gr = g[gi];
        if (next >= in.count) {
            live[gi] &= ~(1u << j);
            return;
        }
        const int k = next++;
        index[gi][j] = k;
        start[gi][j] = at;
        gr.dl[j] = at + (iter - 1);
        const float x = in.xs[k];
        if constexpr (kJulia) {
            gr.zrf[j] = x, gr.zif[j] = in.y;
            gr.zr[j] = x, gr.zi[j] = in.y;
        } else {
            gr.zrf[j] = 0.0f, gr.zif[j] = 0.0f;
            gr.zr[j] = 0.0, gr.zi[j] = 0.0;
            gr.cre[j] = x;
        }
        live[gi] |= 1u << j;
    };

    for (int gi = 0; gi < G; ++gi) {
        g[gi].zrf = V::ToF(V::Splat(0.0));
        g[gi].zif = g[gi].zrf;
        g[gi].zr = g[gi].zi = g[gi].cre = g[gi].dl = V::Splat(0.0);
        live[gi] = 0;
        for (int j = 0; j < L; ++j) load(gi, j, 0.0);
    }
    for (;;) {
        unsigned any_live = 0;
        for (int gi = 0; gi < G; ++gi) any_live |= live[gi];
        if (any_live == 0) break;
        const D now = V::Splat(t);
        unsigned escaped[G], finished[G], any = 0;
        for (int gi = 0; gi < G; ++gi) {
            Group& gr = g[gi];
            const D zr2 = V::ToD(gr.zrf * gr.zrf);
            const D zi2 = V::ToD(gr.zif * gr.zif);
            escaped[gi] = V::GtBits(V::Fma(gr.zi, gr.zi, zr2), comp);
            const D zi_next = V::Fma(gr.zr + gr.zr, gr.zi, cim);
            const D zr_next = kJulia ? (cre_julia - zi2) + zr2 : (zr2 - zi2) + gr.cre;
            gr.zif = V::ToF(zi_next);
            gr.zi = V::ToD(gr.zif);
            gr.zrf = V::ToF(zr_next);
            gr.zr = V::ToD(gr.zrf);
            finished[gi] = (escaped[gi] | V::EqBits(now, gr.dl)) & live[gi];
            any |= finished[gi];
        }
        if (any != 0) {
            for (int gi = 0; gi < G; ++gi) {
                for (unsigned bits = finished[gi]; bits != 0; bits &= bits - 1) {
                    const int j = __builtin_ctz(bits);
                    out[index[gi][j]] = static_cast<std::uint8_t>(
                        (escaped[gi] >> j) & 1u ? static_cast<int>(t - start[gi][j]) : iter);
                    load(gi, j, t + 1);
                }
            }
        }
        t += 1;
    }
}

template <class V, bool kJulia, int G>
void CountFixedStretch(const RowInput& in, std::uint8_t* out) {
    using U = typename V::U;
    constexpr int L = V::kLanes;
    constexpr int S = V::kStride32;  // lane j is bit j * S of a 32-bit compare's mask
    struct Group {
        U zr, zi;
        U cre;  // Mandelbrot: cx_fix of each lane's sample
        U dl;   // step at which the lane reaches ITER
    };
    Group g[G];
    int index[G][L];
    std::uint32_t start[G][L];
    unsigned live[G];
    const U comp = V::SplatU(static_cast<std::uint32_t>(in.comp_fix));
    const U cim = V::SplatU(static_cast<std::uint32_t>(kJulia ? in.cony_fix : in.y_fix));
    const U cre_julia = V::SplatU(static_cast<std::uint32_t>(in.conx_fix));
    const U round_bias = V::SplatU(0xFFFFu);
    const std::uint32_t iter = in.iter;
    int next = 0;
    std::uint32_t t = 0;

    auto load = [&](int gi, int j, std::uint32_t at) {
        Group& gr = g[gi];
        if (next >= in.count) {
            live[gi] &= ~(1u << (j * S));
            return;
        }
        const int k = next++;
        index[gi][j] = k;
        start[gi][j] = at;
        gr.dl[j] = at + iter - 1;
        const std::uint32_t x = static_cast<std::uint32_t>(in.xs_fix[k]);
        if constexpr (kJulia) {
            gr.zr[j] = x, gr.zi[j] = static_cast<std::uint32_t>(in.y_fix);
        } else {
            gr.zr[j] = 0, gr.zi[j] = 0;
            gr.cre[j] = x;
        }
        live[gi] |= 1u << (j * S);
    };

    for (int gi = 0; gi < G; ++gi) {
        g[gi].zr = g[gi].zi = g[gi].cre = g[gi].dl = V::SplatU(0);
        live[gi] = 0;
        for (int j = 0; j < L; ++j) load(gi, j, 0);
    }
    for (;;) {
        unsigned any_live = 0;
        for (int gi = 0; gi < G; ++gi) any_live |= live[gi];
        if (any_live == 0) break;
        const U now = V::SplatU(t);
        unsigned escaped[G], finished[G], any = 0;
        for (int gi = 0; gi < G; ++gi) {
            Group& gr = g[gi];
            const U zi2 = V::MulS32(gr.zi, gr.zi) >> 16;
            const U zr2 = V::MulS32(gr.zr, gr.zr) >> 16;
            const U cross = V::MulS32(gr.zr, gr.zi);
            escaped[gi] = V::GtBits32(zi2 + zr2, comp);
            gr.zi = (((cross + (V::NegMask64(cross) & round_bias)) >> 16) << 1) + cim;
            gr.zr = zr2 - zi2 + (kJulia ? cre_julia : gr.cre);
            finished[gi] = (escaped[gi] | V::EqBits32(now, gr.dl)) & live[gi];
            any |= finished[gi];
        }
        if (any != 0) {
            for (int gi = 0; gi < G; ++gi) {
                for (unsigned bits = finished[gi]; bits != 0; bits &= bits - 1) {
                    const int j = __builtin_ctz(bits) / S;
                    out[index[gi][j]] = static_cast<std::uint8_t>(
                        (escaped[gi] >> (j * S)) & 1u ? t - start[gi][j] : iter);
                    load(gi, j, t + 1);
                }
            }
        }
        ++t;
    }
}

template <class V, int GFloat, int GFixed>
void CountStretch(const RowInput& in, std::uint8_t* out) {
    switch (in.kind) {
        case EngineKind::MandelbrotFloat:
            CountFloatStretch<V, false, GFloat>(in, out);
            break;
        case EngineKind::JuliaFloat:
            CountFloatStretch<V, true, GFloat>(in, out);
            break;
        case EngineKind::MandelbrotFixed:
            CountFixedStretch<V, false, GFixed>(in, out);
            break;
        case EngineKind::JuliaFixed:
            CountFixedStretch<V, true, GFixed>(in, out);
            break;
    }
}
