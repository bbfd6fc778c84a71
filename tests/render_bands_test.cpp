// SPDX-License-Identifier: MIT
// The render's own parts in process: the derivation at sizes beyond what PIXS holds, and the
// bands of counts, which must be the straight scan's whatever the band height, the ring's size
// and the number of threads (rows computed by workers and by the caller, slots reused).
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "render/band_computer.h"
#include "render/render_picture.h"
#include "support/reference_scan.h"

namespace orvane::test {
namespace {

struct DeriveCase {
    float sqsw;
    int size;
    int calc;
    std::int32_t infx;
    int calc_after;
    bool switched;
};

TEST(RenderDerive, IncrementsAndTheSwitchToFloatingPointAtAnySize) {
    const std::vector<DeriveCase> cases = {
        {4.0f, 120, 0, 2184, 0, false},  // the default picture
        {4.0f, 32768, 0, 8, 0, false},   // beyond 16 bits of PIXS
        {0.5f, 32768, 0, 1, 0, false},   // 1/65536 exactly: still fixed point
        {0.5f, 32768, 1, 1, 1, false},   // floating point asked for
        {0.25f, 32768, 0, 0, 1, true},   // half a step: the switch
        {0.009f, 650, 0, 0, 1, true},    //
        {0.009f, 589, 0, 1, 0, false},   //
        {0.004f, 300, 1, 0, 1, false},   // floating point already: nothing switched
    };
    for (const DeriveCase& c : cases) {
        Params a;
        a.SQSW = c.sqsw;
        a.CALC = static_cast<std::int16_t>(c.calc);
        a.COMP = 12;
        const RenderPicture r = DerivePicture(a, c.size);
        EXPECT_EQ(r.params.INFL, static_cast<float>(static_cast<double>(c.sqsw) / c.size))
            << c.sqsw << " / " << c.size;
        EXPECT_EQ(r.params.INFX, c.infx) << c.sqsw << " / " << c.size;
        EXPECT_EQ(r.params.CALC, c.calc_after) << c.sqsw << " / " << c.size;
        EXPECT_EQ(r.switched_to_float, c.switched) << c.sqsw << " / " << c.size;
        EXPECT_EQ(r.params.PIXS, 120);  // left alone
        EXPECT_EQ(r.comp_fix, 12 << 16);
    }
}

struct Layout {
    int threads, band_rows, slots;
};

// Every band in order, as the render takes them, into one buffer.
std::vector<std::uint8_t> AllBands(const RenderPicture& picture, const Layout& layout) {
    BandComputer bands(picture, layout.threads, BestWidth(), layout.band_rows, layout.slots);
    std::vector<std::uint8_t> all;
    for (int b = 0; b < bands.bands(); ++b) {
        const std::uint8_t* counts = nullptr;
        while (counts == nullptr)
            counts =
                bands.WaitBand(b, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        all.insert(all.end(), counts,
                   counts + static_cast<std::size_t>(bands.RowsOf(b)) * picture.size);
        bands.Release(b);
    }
    EXPECT_EQ(bands.rows_done(), picture.size);
    return all;
}

TEST(RenderBands, EqualTheStraightScanWhateverTheLayout) {
    // A size the program cannot take, and one that does not divide into the bands.
    constexpr int kSize = 701;
    const std::vector<Layout> layouts = {
        {1, 1, 2}, {4, 7, 2}, {8, 64, 3}, {3, kSize, 2}, {16, 5, 4}};
    struct Engine {
        int set, calc;
        float ulcx, ulcy, sqsw;
        int iter;
    };
    for (const Engine& e :
         {Engine{0, 0, -2.25f, 1.5f, 3.0f, 120}, Engine{0, 1, -0.8f, 0.3f, 0.6f, 200},
          Engine{1, 0, -1.8f, 1.2f, 2.4f, 90}, Engine{1, 1, -2.0f, 2.0f, 4.0f, 60}}) {
        Params a;
        a.SET = static_cast<std::int16_t>(e.set);
        a.CALC = static_cast<std::int16_t>(e.calc);
        a.ULCX = e.ulcx, a.ULCY = e.ulcy, a.SQSW = e.sqsw;
        a.ITER = static_cast<std::uint8_t>(e.iter);
        const RenderPicture picture = DerivePicture(a, kSize);
        RefPicture ref;
        ref.set = e.set == 0 ? RefSet::Mandelbrot : RefSet::Julia;
        ref.arith = e.calc == 0 ? RefArith::Fixed : RefArith::Float;
        ref.ulcx = e.ulcx, ref.ulcy = e.ulcy, ref.infl = picture.params.INFL;
        ref.pixs = kSize, ref.iter = e.iter;
        const std::vector<std::uint8_t> expected = RefScan(ref);
        for (const Layout& l : layouts) {
            const std::vector<std::uint8_t> got = AllBands(picture, l);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(got[i], expected[i])
                    << Describe(ref) << ", threads " << l.threads << ", band rows " << l.band_rows
                    << ", slots " << l.slots << ": row " << i / kSize + 1 << ", column "
                    << i % kSize + 1;
            }
        }
    }
}

TEST(RenderBands, NoIterationsGiveCountsOfZero) {
    // ITER 0 reaches a render only from an image file; the program's engines then count 0.
    Params a;
    a.ITER = 0;
    const std::vector<std::uint8_t> got = AllBands(DerivePicture(a, 50), {2, 8, 2});
    EXPECT_EQ(got, std::vector<std::uint8_t>(50 * 50, 0));
}

}  // namespace
}  // namespace orvane::test
