// SPDX-License-Identifier: MIT
// The calculation as the binary runs it: the default picture at start-up, and a picture
// interrupted by a key after any chosen sample and resumed by the next main-loop turn. Counts are
// checked against the reference model, the image area against the same engine run in process.
#include <gtest/gtest.h>

#include <set>

#include "support/engine_rig.h"
#include "support/reference_scan.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

// The image area, right of the side panel: its pixels are the engines' alone.
constexpr int kAreaLeft = 162, kAreaTop = 5;

void ExpectSameImageArea(const std::vector<std::uint8_t>& shown, EngineRig& rig) {
    Screen& s = rig.platform.screen();
    for (int y = kAreaTop; y < Screen::kHeight; ++y) {
        for (int x = kAreaLeft; x < Screen::kWidth; ++x) {
            ASSERT_EQ(shown[y * Screen::kWidth + x], s.Pixel(x, y)) << "pixel " << x << "," << y;
        }
    }
}

TEST(EnginesE2E, DefaultPictureAtStartUp) {
    TempDir dir;
    ProcessResult run = RunProcess(
        ORVANE_BINARY, {"--headless", "--iter", "it.bin", "--state", "s.json"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    State state = ParseState(ReadFileText(dir / "s.json"));
    const std::vector<std::uint8_t> counts = ReadFileBytes(dir / "it.bin");
    ASSERT_EQ(counts.size(), 14400u);
    EXPECT_EQ(state["pixel_count"], 14400);
    EXPECT_EQ(state["row"], 120);
    EXPECT_EQ(state["calc_done"], 1);
    EXPECT_EQ(state["bells"], 1);
    EXPECT_EQ(run.out, "\a");  // the bell goes to the console
    EXPECT_EQ(counts[0], 1);   // (-2, 2) escapes after the first iteration

    RefPicture pic;  // the defaults: Mandelbrot, fixed point
    pic.infl = static_cast<float>(state["INFL"]);
    EXPECT_EQ(counts, RefScan(pic));
}

TEST(EnginesE2E, PointsOfTheSetHaveCountIterAndColourSix) {
    HeadlessResult r = RunHeadless("");
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    RefPicture pic;
    pic.infl = static_cast<float>(r.state["INFL"]);
    EngineRig rig(pic);
    rig.RunEngine();
    ExpectSameImageArea(r.screen, rig);
    // A sample's colour fills the stretch left of its point (its own point is covered by the
    // next sample's run).
    Screen& s = rig.platform.screen();
    int inside = 0;
    for (const RefSample& sample : RefSamples(pic)) {
        if (sample.n != 150 || sample.col == 1) continue;
        ++inside;
        const long offset = static_cast<long>(sample.row - 1) * 120 + sample.col - 1;
        ASSERT_EQ(r.iter[offset], 150);
        ASSERT_EQ(r.Pixel(s.ToPixelX(sample.x) - 1, s.ToPixelY(sample.y)), 6)
            << "row " << sample.row << " col " << sample.col;
    }
    EXPECT_GT(inside, 1000);
}

TEST(EnginesE2E, KeyInterruptsAfterAnySampleAndTheNextTurnResumes) {
    RefPicture pic;
    pic.infl = 4.0f / 120;
    const std::vector<std::uint8_t> straight = RefScan(pic);
    // The first sample, the last of a row and the first of the next, one inside a row, the
    // last two samples of the image.
    for (long after : {1L, 120L, 121L, 500L, 14399L, 14400L}) {
        SCOPED_TRACE("after " + std::to_string(after));
        HeadlessResult r = RunHeadless("<after " + std::to_string(after) + "><sp>");
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_EQ(r.iter, straight);
        EXPECT_EQ(r.state["calc_done"], 1);
        EXPECT_EQ(r.state["pixel_count"], 14400);
        EXPECT_EQ(r.state["row"], 120);
        EXPECT_EQ(r.state["bells"], 1);
        // The interruption's position stays in the resume fields; every row end resets the
        // column to 1 and x to ULCX.
        EXPECT_EQ(r.state["resume_index"], after);
        EXPECT_EQ(r.state["resume_row"], (after - 1) / 120 + 1);
        EXPECT_EQ(r.state["resume_col"], 1);
        EXPECT_EQ(r.state["resume_x"], -2);
        // The screen is the one of the same interruption in process: the same picture except
        // for the run left undrawn after the resume.
        EngineRig rig(pic);
        rig.platform.InterruptAt({after});
        rig.RunToCompletion(pic.arith);
        ExpectSameImageArea(r.screen, rig);
    }
}

}  // namespace
}  // namespace orvane::test
