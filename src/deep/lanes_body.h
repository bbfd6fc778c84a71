// SPDX-License-Identifier: MIT
// The vector loop of deep pixels, included by each width's file inside a namespace of its own
// after it defines `Lanes`: kCount lanes, V a vector of kCount doubles and M of kCount 64-bit
// integers (GCC and Clang vector extensions; M is the type V's comparisons give), compiled for
// that file's instructions, with Gather(base, index) (base[index] in every lane),
// GatherR2(r2, j, mask) (r2[j] where the mask is set, else 0) and Bits(mask) (a bit
// for each lane whose mask is set).
//
// Every lane holds one pixel in the double loop. A pass does, for all lanes at once, what
// IterateDouble (deep/pixel_loop.h) does for one: the tests on z = Z_m + dz, the rebase, the
// look-up of the table's first level, a single step. The lanes' state stays in vectors from
// pass to pass; only the rare events leave them, lane by lane: a pixel that ends (the next
// pixel takes its lane), a table step that holds (taken through the same scalar functions as
// the one-pixel loop), a difference that moves to Wide (that stretch through RunWide). Each
// lane's operations and their order are those of the one-pixel loop, so every width counts the
// same.

bool CountLanesBody(const LaneTask& task) {
    constexpr int N = Lanes::kCount;
    using V = typename Lanes::V;
    using M = typename Lanes::M;
    const OrbitView& orbit = task.orbit;
    const TableView& table = task.table;
    const std::int64_t iter = task.iter;
    const auto stop = [&] { return task.stop && task.stop->load(std::memory_order_relaxed); };
    constexpr int first = BlaTable::kFirstLevel;

    // n is a whole number below 2^53, kept in doubles so that its tests are comparisons of
    // doubles; m is the orbit's index, kept as an integer for the gathers.
    V dzr{}, dzi{}, dz2{}, dcr{}, dci{}, n{};
    M m{}, live{};  // live: -1 in a lane with a pixel
    int pixel[N] = {};
    int next = 0, lanes_alive = 0;
    bool stopped = false;

    const auto set_lane = [&](int l, const PixelState& s) {
        dzr[l] = s.dzr, dzi[l] = s.dzi, dz2[l] = s.dz2;
        n[l] = static_cast<double>(s.n), m[l] = s.m;
    };
    // Puts the next pixel that is in the double loop into lane l; pixels that end in Wide
    // first are done on the way. A lane without a pixel keeps dz = dc = 0 and follows the
    // reference from its start, its events masked.
    const auto load = [&](int l) {
        while (next < task.count && !stopped) {
            const int p = next++;
            const Wide& dcw = task.dc[p];
            PixelState s = StartPixel(dcw, dcw.Re(), dcw.Im());
            if (s.wide && RunWide(orbit, table, iter, dcw, s, task.out[p], stop, stopped)) continue;
            set_lane(l, s);
            dcr[l] = dcw.Re(), dci[l] = dcw.Im();
            pixel[l] = p;
            if (!live[l]) ++lanes_alive;
            live[l] = -1;
            return;
        }
        if (live[l]) --lanes_alive;
        live[l] = 0;
        dzr[l] = dzi[l] = dz2[l] = dcr[l] = dci[l] = 0;
        n[l] = 1, m[l] = 0;
    };
    for (int l = 0; l < N; ++l) load(l);

    const double d_iter = static_cast<double>(iter);
    const double first_length = 1 << first;
    const std::int64_t first_steps = table.count > 0 ? table.counts[0] : 0;
    const double* const level0 = table.count > 0 ? table.r2[0] : nullptr;
    const V Z0r = V{} + orbit.zr[0], Z0i = V{} + orbit.zi[0];
    M iota;
    for (int l = 0; l < N; ++l) iota[l] = l;
    std::int64_t passes = 0;
    while (lanes_alive > 0 && !stopped) {
        if ((++passes & 1023) == 0 && stop()) return false;

        V Zr = Lanes::Gather(orbit.zr, m), Zi = Lanes::Gather(orbit.zi, m);
        const V zr = Zr + dzr, zi = Zi + dzi;
        const V r2 = zr * zr + zi * zi;
        if (const unsigned ends = Lanes::Bits(((r2 > 4.0) | (n >= d_iter)) & live)) {
            for (int l = 0; l < N; ++l) {
                if (!(ends >> l & 1)) continue;
                const double lzr = zr[l], lzi = zi[l];
                EndTest(iter, static_cast<std::int64_t>(n[l]), lzr, lzi, lzr * lzr + lzi * lzi,
                        task.out[pixel[l]]);
                load(l);
            }
            // The lanes that took a pixel start at the top; the others repeat it unchanged.
            continue;
        }

        const M rebase = (r2 < dz2) | (m == orbit.length);
        dzr = rebase ? zr : dzr;
        dzi = rebase ? zi : dzi;
        const V dz2_now = rebase ? r2 : dz2;
        Zr = rebase ? Z0r : Zr;
        Zi = rebase ? Z0i : Zi;
        m = rebase ? M{} : m;

        // A single step for every lane.
        const V tr = 2.0 * Zr + dzr, ti = 2.0 * Zi + dzi;
        V nr = (tr * dzr - ti * dzi) + dcr;
        V ni = (tr * dzi + ti * dzr) + dci;
        V nn = n + 1.0;
        M nm = m + 1;
        // Lanes where the table's first level holds a step (one look-up for all lanes) take
        // the table's step that BlaLevelDouble finds instead, as the one-pixel loop does.
        if (level0) {
            const M j0 = m - 1;
            const M may = (m >= 1) & ((j0 & ((1 << first) - 1)) == 0) &
                          ((j0 >> first) < first_steps) & (n + first_length <= d_iter) & live;
            if (Lanes::Bits(may)) {
                const V r2_first = Lanes::GatherR2(level0, j0 >> first, may);
                if (const unsigned holds = Lanes::Bits(may & (dz2_now < r2_first))) {
                    for (int l = 0; l < N; ++l) {
                        if (!(holds >> l & 1)) continue;
                        std::int64_t ln = static_cast<std::int64_t>(n[l]), lm = m[l];
                        const int k = BlaLevelDouble(table, lm, ln, iter, dz2_now[l]);
                        double lr = dzr[l], li = dzi[l];
                        BlaStepDouble(table, k, task.dc[pixel[l]], ln, lm, lr, li);
                        // Into the lane by a blend of the value in every lane: writing one
                        // lane in place goes through memory, and reading the vector back
                        // then waits for the write.
                        const M lane = iota == l;
                        nn = lane ? V{} + static_cast<double>(ln) : nn;
                        nm = lane ? M{} + lm : nm;
                        nr = lane ? V{} + lr : nr;
                        ni = lane ? V{} + li : ni;
                    }
                }
            }
        }
        dzr = nr, dzi = ni, n = nn, m = nm;
        dz2 = nr * nr + ni * ni;
        if (const unsigned small = Lanes::Bits((dz2 < kWideBelowNorm) & live)) {
            for (int l = 0; l < N; ++l) {
                if (!(small >> l & 1)) continue;
                // The lane's pixel moved to Wide: its stretch there, then back into the lane or
                // the next pixel into it.
                PixelState s;
                s.n = static_cast<std::int64_t>(n[l]), s.m = m[l];
                s.dzr = dzr[l], s.dzi = dzi[l];
                s.dzw = Wide::FromDouble(dzr[l], dzi[l]);
                s.wide = true;
                const Wide& dcw = task.dc[pixel[l]];
                if (RunWide(orbit, table, iter, dcw, s, task.out[pixel[l]], stop, stopped))
                    load(l);
                else
                    set_lane(l, s);
            }
        }
    }
    return !stopped && !stop();
}
