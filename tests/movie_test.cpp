// SPDX-License-Identifier: MIT
// The movie's pieces in process: the zoom's exact decimal steps and the frames' positions, the
// frames made between two keyframes and their conversion for the encoder, the keyframes read
// ahead, and the plan's checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "colour/rgb_png_writer.h"
#include "movie/frame_maker.h"
#include "movie/keyframe_reader.h"
#include "movie/movie_plan.h"
#include "movie/yuv420.h"
#include "movie/zoom_steps.h"
#include "platform/headless/headless_platform.h"
#include "support/run_orvane.h"

namespace orvane {
namespace {

ZoomDecimal D(const std::string& text) {
    ZoomDecimal d;
    EXPECT_TRUE(ParsePositiveDecimal(text, d)) << text;
    return d;
}

TEST(ZoomSteps, DecimalsHalveRoundAndCompareExactly) {
    struct Case {
        const char* in;
        const char* half;
    } cases[] = {
        {"1", "5e-1"},      {"3", "1.5e0"},       {"1e1000", "5e999"}, {"0.001", "5e-4"},
        {"12.5", "6.25e0"}, {"1.00e050", "5e49"}, {"7.000", "3.5e0"},  {"+2e-3", "1e-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDecimal(Half(D(c.in))), c.half) << c.in;
    EXPECT_EQ(FormatDecimal(Rounded(D("1.23456"), 3)), "1.23e0");
    EXPECT_EQ(FormatDecimal(Rounded(D("9.996"), 3)), "1e1");
    EXPECT_EQ(FormatDecimal(Rounded(D("1.2345e-400"), 4)), "1.235e-400");
    EXPECT_EQ(Compare(D("1e10"), D("10000000000")), 0);
    EXPECT_EQ(Compare(D("1.5e3"), D("1499.99")), 1);
    EXPECT_EQ(Compare(D("2e-5"), D("0.0000201")), -1);
    for (const char* bad : {"0", "-1", "abc", "1e", "0.000"}) {
        ZoomDecimal d;
        EXPECT_FALSE(ParsePositiveDecimal(bad, d)) << bad;
    }
}

TEST(ZoomSteps, KeyframesAreHalvingsOfTheEndAndFramesRunEvenly) {
    DeepText end;
    std::string error;
    ASSERT_TRUE(ParseDeepText("-0.75,0.1,1e3,500", end, error)) << error;
    ZoomSteps s;
    ASSERT_TRUE(MakeZoomSteps(end, D("1"), 12, 1000, s, error)) << error;
    // 1000 / 2^10 is below 1, 1000 / 2^9 above it.
    EXPECT_EQ(s.last, 10);
    EXPECT_EQ(s.Keyframe(10), end);
    EXPECT_EQ(s.Keyframe(9).zoom, "5e2");
    EXPECT_EQ(s.Keyframe(0).zoom, "9.765625e-1");
    EXPECT_EQ(s.Keyframe(0).re, end.re);
    // The first frame is at zoom 1, the last at the end; evenly spaced in log2 of the zoom.
    const double first_zoom = 1000 / std::exp2(10 - s.first_position);
    EXPECT_NEAR(first_zoom, 1.0, 1e-12);
    EXPECT_EQ(s.frames, static_cast<std::int64_t>(std::floor(std::log2(1000.0) * 12)) + 1);
    double previous = -1;
    for (std::int64_t f = 0; f < s.frames; ++f) {
        const FramePosition p = PositionOf(s, f);
        const double u = p.k + p.s;
        ASSERT_GE(p.k, 0);
        ASSERT_LT(p.k, s.last);
        if (f > 0 && f + 1 < s.frames) {
            EXPECT_NEAR(u - previous, 1.0 / 12, 1e-9) << f;
        }
        previous = u;
    }
    EXPECT_EQ(PositionOf(s, s.frames - 1).k + PositionOf(s, s.frames - 1).s, 10.0);

    EXPECT_FALSE(MakeZoomSteps(end, D("1000"), 12, 1000, s, error));
    EXPECT_EQ(error, "the end picture's zoom is not above start_zoom");
    EXPECT_FALSE(MakeZoomSteps(end, D("1"), 12, 5, s, error));
    EXPECT_EQ(error, "more than 5 doublings from start_zoom to the end picture");
}

// Keyframes of random colours: the frame at s = 0 is the keyframe shrunk by 2 (each frame
// pixel the mean of four), the frame at s = 1 the deeper keyframe shrunk by 2, and the frames
// do not depend on the threads that made them.
TEST(FrameMaker, FramesAreTheKeyframesShrunkAndBlendedWhateverTheThreads) {
    const int w = 24, h = 14;
    std::mt19937 random(7);
    const auto keyframe = [&] {
        RgbImage k;
        k.width = 2 * w, k.height = 2 * h;
        k.rgb.resize(static_cast<std::size_t>(k.width) * k.height * 3);
        for (auto& v : k.rgb) v = static_cast<std::uint8_t>(random() % 256);
        return k;
    };
    const RgbImage a = keyframe(), b = keyframe();
    const auto mean4 = [&](const RgbImage& k, int x, int y, int ch) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum +=
                    k.rgb[(static_cast<std::size_t>(2 * y + dy) * k.width + 2 * x + dx) * 3 + ch];
        return sum / 4.0;
    };
    std::vector<std::uint8_t> one(static_cast<std::size_t>(w) * h * 3), many(one.size());
    FrameMaker single(w, h, 1), threaded(w, h, 5);
    for (const double s : {0.0, 1.0}) {
        single.Make(a, &b, s, one.data());
        const RgbImage& expected = s == 0 ? a : b;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(one[(static_cast<std::size_t>(y) * w + x) * 3 + ch],
                                mean4(expected, x, y, ch), 0.51)
                        << "s " << s << " at " << x << "," << y;
    }
    // The encoder's frames are the same frames in yuv420p, converted on the same threads.
    std::vector<std::uint8_t> yuv(Yuv420Bytes(w, h)), yuv_many(yuv.size()), expected(yuv.size());
    for (const double s : {0.0, 0.3, 0.77, 1.0}) {
        for (const RgbImage* deeper : {&b, static_cast<const RgbImage*>(nullptr)}) {
            single.Make(a, deeper, s, one.data());
            threaded.Make(a, deeper, s, many.data());
            EXPECT_EQ(one, many) << s;
            RgbRowsToYuv420(one.data(), w, h, 0, h, expected.data());
            single.MakeYuv(a, deeper, s, yuv.data());
            threaded.MakeYuv(a, deeper, s, yuv_many.data());
            EXPECT_EQ(yuv, expected) << s;
            EXPECT_EQ(yuv_many, expected) << s;
        }
    }
}

// Random frames of even and odd sizes from a fixed seed: each sample is BT.601's limited-range
// value within rounding (chroma of the 2 x 2 mean), and rows converted in pairs of any
// grouping give the whole frame's bytes.
TEST(Yuv420, SamplesAreBt601OfTheRgbWhateverTheRowGroups) {
    std::mt19937 random(11);
    for (const auto& [w, h] : {std::pair{16, 10}, std::pair{15, 9}, std::pair{1, 1}, {7, 2}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        for (auto& v : rgb) v = static_cast<std::uint8_t>(random() % 256);
        // Extremes too: black and white pixels.
        rgb[0] = rgb[1] = rgb[2] = 0;
        rgb[rgb.size() - 1] = rgb[rgb.size() - 2] = rgb[rgb.size() - 3] = 255;
        std::vector<std::uint8_t> whole(Yuv420Bytes(w, h)), pairs(whole.size());
        RgbRowsToYuv420(rgb.data(), w, h, 0, h, whole.data());
        for (int j = 0; j < h; j += 2) {
            const int last = std::min(j + 2, h);
            RgbRowsToYuv420(rgb.data() + static_cast<std::size_t>(j) * w * 3, w, h, j, last,
                            pairs.data());
        }
        EXPECT_EQ(pairs, whole);
        const auto at = [&](int x, int y, int ch) {
            x = std::min(x, w - 1), y = std::min(y, h - 1);
            return static_cast<double>(rgb[(static_cast<std::size_t>(y) * w + x) * 3 + ch]);
        };
        const int cw = (w + 1) / 2, chh = (h + 1) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r = at(x, y, 0), g = at(x, y, 1), b = at(x, y, 2);
                EXPECT_NEAR(whole[static_cast<std::size_t>(y) * w + x],
                            16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255, 0.51);
            }
        for (int y = 0; y < chh; ++y)
            for (int x = 0; x < cw; ++x) {
                double m[3];
                for (int ch = 0; ch < 3; ++ch)
                    m[ch] = (at(2 * x, 2 * y, ch) + at(2 * x + 1, 2 * y, ch) +
                             at(2 * x, 2 * y + 1, ch) + at(2 * x + 1, 2 * y + 1, ch)) /
                            4;
                const std::size_t u = static_cast<std::size_t>(w) * h + y * cw + x;
                EXPECT_NEAR(whole[u], 128 + (-37.797 * m[0] - 74.203 * m[1] + 112 * m[2]) / 255,
                            0.51);
                EXPECT_NEAR(whole[u + static_cast<std::size_t>(cw) * chh],
                            128 + (112 * m[0] - 93.786 * m[1] - 18.214 * m[2]) / 255, 0.51);
            }
    }
}

// Keyframes of random colours asked for as the frames ask (k, then k and k + 1, and on, with
// jumps): each is the keyframe read alone, whatever was read ahead; a missing one is named.
TEST(KeyframeReader, KeyframesAreThoseReadAloneWhateverWasReadAhead) {
    test::TempDir dir;
    const int w = 8, h = 6, last = 6;
    std::mt19937 random(5);
    for (int k = 0; k <= last; ++k) {
        if (k == 5) continue;  // missing
        std::vector<std::uint8_t> bytes;
        auto png = RgbPngWriter::Create(
            [&](const std::uint8_t* data, std::size_t n) {
                bytes.insert(bytes.end(), data, data + n);
                return true;
            },
            w, h, 8, {});
        ASSERT_TRUE(png);
        std::vector<std::uint16_t> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (auto& v : row) v = static_cast<std::uint16_t>(random() % 256 * 257);
            ASSERT_TRUE(png->WriteRow(row.data()));
        }
        ASSERT_TRUE(png->Finish());
        test::WriteFileBytes(KeyframePath(dir.path(), k), bytes);
    }
    KeyframeReader reader(dir.path(), w, h, last);
    std::string error;
    for (const int k : {0, 0, 1, 1, 2, 1, 2, 3, 4, 4}) {
        SCOPED_TRACE(k);
        const RgbImage* got = reader.Get(k, error);
        ASSERT_NE(got, nullptr) << error;
        RgbImage alone;
        ASSERT_TRUE(ReadKeyframe(KeyframePath(dir.path(), k), w, h, alone, error)) << error;
        EXPECT_EQ(got->rgb, alone.rgb);
    }
    EXPECT_EQ(reader.Get(5, error), nullptr);
    EXPECT_NE(error.find(KeyframePath(dir.path(), 5)), std::string::npos) << error;
    const RgbImage* six = reader.Get(6, error);
    ASSERT_NE(six, nullptr) << error;
}

// A bad plan: one line naming the plan's line and the key.
TEST(MoviePlan, BadPlansAreRefusedWithTheirLine) {
    struct Case {
        const char* plan;
        const char* message;
    } cases[] = {
        {"end = \"-0.75,0.1,1e3,100\"\nspeed = 3\n",
         "plan.toml:2: speed: not a key of a movie's plan"},
        {"size = \"320x180\"\n", "plan.toml: no end (the picture the movie ends on)"},
        {"end = \"-0.75,0.1,1e3,100\"\nsize = \"0x180\"\n",
         "plan.toml:2: size: each side from 2 to 16384"},
        {"end = \"-0.75,0.1,1e3,100\"\nsize = \"321x180\"\n",
         "plan.toml:2: size: each side an even number"},
        {"end = \"-0.75,0.1,1e3,100\"\nsize = \"big\"\n",
         "plan.toml:2: size: \"big\" is not WIDTHxHEIGHT"},
        {"end = \"-0.75,0.1,1e3,100\"\n\nfps = 0\n", "plan.toml:3: fps: not from 1 to 1000"},
        {"end = \"-0.75,0.1,1e3,100\"\nfps = 2.5\n", "plan.toml:2: fps: not a whole number"},
        {"end = \"-0.75,0.1,1e3,100\"\nseconds_per_doubling = 0\n",
         "plan.toml:2: seconds_per_doubling: not above 0 and at most 3600"},
        {"end = \"-0.75,0.1,1e3,100\"\nencoder = \"vp9\"\n",
         "plan.toml:2: encoder: \"vp9\" is neither \"h264\" nor \"av1\""},
        {"end = \"-0.75,0.1,1e3,100\"\nquality = 60\n", "plan.toml:2: quality: above 51 for h264"},
        {"end = \"-0.75,0.1,0,100\"\n", "plan.toml:1: end: ZOOM: not above 0"},
        {"end = \"-0.75,0.1,1e3,100\"\nstart_zoom = \"-1\"\n",
         "plan.toml:2: start_zoom: not a decimal above 0"},
        {"end = \"-0.75,0.1,1e3,100\"\ncolour = \"rainbow\"\n", nullptr},
        {"end = = 3\n", nullptr},
    };
    HeadlessPlatform platform({}, {});
    for (const Case& c : cases) {
        MoviePlan plan;
        std::string error;
        EXPECT_FALSE(ParseMoviePlan(platform, c.plan, "plan.toml", "", plan, error)) << c.plan;
        if (c.message) {
            EXPECT_EQ(error, c.message) << c.plan;
        }
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.rfind("plan.toml", 0), 0u) << error;
    }
}

TEST(MoviePlan, AGoodPlanReadsWithItsDefaultsAndColouring) {
    HeadlessPlatform platform({}, {});
    MoviePlan plan;
    std::string error;
    ASSERT_TRUE(ParseMoviePlan(platform,
                               "end = \"-0.75,0.1,1e3,100\"\nsize = \"320x180\"\n"
                               "start_zoom = 2\ncolour = \"smooth\"\npalette-density = 0.5\n",
                               "plan.toml", "", plan, error))
        << error;
    EXPECT_EQ(plan.width, 320);
    EXPECT_EQ(plan.height, 180);
    EXPECT_EQ(plan.fps, 60);
    EXPECT_EQ(plan.seconds_per_doubling, 2);
    EXPECT_EQ(plan.encoder, "h264");
    EXPECT_EQ(plan.quality, DefaultQuality("h264"));
    EXPECT_EQ(FormatDecimal(plan.start_zoom), "2e0");
    EXPECT_EQ(FormatDeepText(plan.end), "-0.75,0.1,1e3,100,colour=smooth,palette-density=0.5");
}

}  // namespace
}  // namespace orvane
