// SPDX-License-Identifier: MIT
// The deep engine's counts against the slow checker's direct iteration in arbitrary precision
// (support/deep_checker.h), at a table of locations from shallow to far beyond double's range.
// At least 99.9% of the pixels checked must have the checker's count, and the rest lie within a
// few counts; the share and the largest difference are printed for every location.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "deep/interior.h"
#include "support/deep_checker.h"
#include "support/deep_render.h"

namespace orvane::test {
namespace {

struct Location {
    const char* name;
    DeepText text;
    int width, height;
    int sampled;  // pixels the checker iterates; 0: every pixel
};

// A point on the boundary known to 530 digits (4e533.kfr): every zoom on the way there shows
// structure.
DeepText Along(const DeepText& deep, const char* zoom, std::int64_t iter) {
    DeepText t = deep;
    t.zoom = zoom;
    t.iter = iter;
    return t;
}

std::vector<Location> Locations() {
    const DeepText ssss = DeepLocation("4e533.kfr");
    return {
        {"shallow, bulb edge (inside and out)", Deep("-1.25,0.004,1e3,2000"), 64, 36, 0},
        {"shallow, inside", Deep("-0.2,0.1,1e3,500"), 32, 18, 0},
        {"1e15", Along(ssss, "1e15", 6000), 64, 36, 0},
        {"1e300", Along(ssss, "1e300", 60000), 64, 36, 120},
        {"1e320", Along(ssss, "1e320", 70000), 64, 36, 120},
        {"1e50.kfr", DeepLocation("1e50.kfr"), 64, 36, 150},
        {"5e113.kfr", DeepLocation("5e113.kfr"), 64, 36, 150},
        {"4e533.kfr", ssss, 64, 36, 100},
    };
}

int CheckerThreads() {
    return static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
}

TEST(DeepExact, CountsMatchTheDirectIterationAtEveryLocation) {
    for (const Location& l : Locations()) {
        SCOPED_TRACE(l.name);
        DeepRequest request;
        request.text = l.text;
        request.width = l.width, request.height = l.height;
        const DeepPicture picture = RenderDeepInProcess(request);
        ASSERT_EQ(picture.outcome, DeepOutcome::Done);
        const std::vector<DeepPixelAt> pixels = l.sampled
                                                    ? SamplePixels(l.width, l.height, l.sampled, 7)
                                                    : EveryPixel(l.width, l.height);
        const std::vector<std::uint32_t> exact =
            CheckerCounts(l.text, l.width, l.height, pixels, CheckerThreads());
        std::size_t same = 0;
        long largest = 0;
        std::uint32_t lo = UINT32_MAX, hi = 0;
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            const std::uint32_t got =
                picture.n[static_cast<std::size_t>(pixels[k].j) * l.width + pixels[k].i];
            lo = std::min(lo, exact[k]), hi = std::max(hi, exact[k]);
            if (got == exact[k]) {
                ++same;
            } else {
                largest = std::max(largest, std::labs(static_cast<long>(got) - exact[k]));
                std::printf("  %s: pixel (%d, %d): engine %u, checker %u\n", l.name, pixels[k].i,
                            pixels[k].j, got, exact[k]);
            }
        }
        const double share = static_cast<double>(same) / pixels.size();
        std::printf(
            "%-36s %4zu pixels checked, counts %u..%u, %.2f%% identical, largest "
            "difference %ld\n",
            l.name, pixels.size(), lo, hi, 100 * share, largest);
        // With fewer than 1000 pixels checked, 99.9% is every one of them.
        EXPECT_GE(share, 0.999);
        EXPECT_LE(largest, 4);
    }
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// Near the boundary in seahorse valley some pixels' counts depend on more bits than double
// has: a direct iteration at 53 bits counts them otherwise than at the checker's precision.
// Those are the only pixels where the engine, which iterates its differences in double, may
// differ from the checker; every other pixel has the checker's count.
TEST(DeepExact, PixelsThatDifferAreThoseBeyondDoublesReach) {
    const DeepText text = Deep("-0.743643887037151,0.131825904205330,1e3,3000");
    const int width = 64, height = 36;
    DeepRequest request;
    request.text = text;
    request.width = width, request.height = height;
    const DeepPicture picture = RenderDeepInProcess(request);
    ASSERT_EQ(picture.outcome, DeepOutcome::Done);
    const std::vector<DeepPixelAt> pixels = EveryPixel(width, height);
    const std::vector<std::uint32_t> exact =
        CheckerCounts(text, width, height, pixels, CheckerThreads());
    std::vector<DeepPixelAt> differing;
    std::vector<std::uint32_t> differing_exact;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        if (picture.n[k] != exact[k])
            differing.push_back(pixels[k]), differing_exact.push_back(exact[k]);
    }
    const std::vector<std::uint32_t> at53 =
        DirectCountsAtPrecision(text, width, height, differing, CheckerThreads(), 53);
    for (std::size_t k = 0; k < differing.size(); ++k) {
        std::printf("  pixel (%d, %d): engine %u, checker %u, direct at 53 bits %u\n",
                    differing[k].i, differing[k].j,
                    picture.n[static_cast<std::size_t>(differing[k].j) * width + differing[k].i],
                    differing_exact[k], at53[k]);
        EXPECT_NE(at53[k], differing_exact[k]) << "pixel (" << differing[k].i << ", "
                                               << differing[k].j << ") is within double's reach";
    }
    std::printf("seahorse valley at 1e3: %zu of %zu pixels differ, each beyond double's reach\n",
                differing.size(), pixels.size());
    EXPECT_LE(differing.size(), pixels.size() / 200);
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// Shallow pictures of the main cardioid, the period-2 bulb and other components, whose inner
// pixels the engine sets to ITER without iterating: every pixel has the checker's count but
// for the few beyond double's reach, and every pixel that the interior tests take counts ITER
// for the checker too.
TEST(DeepExact, PixelsInsideComponentsCountAsTheChecker) {
    struct Picture {
        const char* name;
        DeepText text;
    };
    const Picture pictures[] = {
        {"the whole set", Deep("-0.75,0,1,400")},
        {"the bulb and the cardioid where they touch", Deep("-0.75,0.01,40,1500")},
        {"near the cusp", Deep("0.26,0.01,60,1500")},
        {"the cardioid's edge at 1e5", Deep("0.374186,0.193418,1e5,3000")},
        {"the bulb's edge at 1e6", Deep("-1,0.25,1e6,3000")},
        {"the period-3 minibrot", Deep("-1.7549,0,30,3000")},
        {"the period-4 bulb's edge", Deep("-1.3107,0.0597,300,3000")},
        {"a minibrot of the antenna at 1e3", Deep("-1.4798,-0.0006,1e3,3000")},
    };
    const int width = 64, height = 36;
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        DeepRequest request;
        request.text = p.text;
        request.width = width, request.height = height;
        const DeepPicture picture = RenderDeepInProcess(request);
        ASSERT_EQ(picture.outcome, DeepOutcome::Done);
        const std::vector<DeepPixelAt> pixels = EveryPixel(width, height);
        const std::vector<std::uint32_t> exact =
            CheckerCounts(p.text, width, height, pixels, CheckerThreads());
        const double re = std::stod(p.text.re), im = std::stod(p.text.im);
        const double d = 4 / (std::stod(p.text.zoom) * height);
        std::size_t same = 0, inside = 0;
        // Pixels the engine counts ITER though they escape.
        std::vector<DeepPixelAt> escaping;
        std::vector<std::uint32_t> escaping_exact;
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            if (picture.n[k] == exact[k]) ++same;
            if (picture.n[k] == p.text.iter && exact[k] != p.text.iter)
                escaping.push_back(pixels[k]), escaping_exact.push_back(exact[k]);
            const double cr = re + (pixels[k].i + 0.5 - width / 2.0) * d;
            const double ci = im - (pixels[k].j + 0.5 - height / 2.0) * d;
            const bool cycles = d > kCycleSpacing;
            if (!SurelyInterior(cr, ci) &&
                !(cycles && ProvenAttracting(cr, ci, kPointRounding, kCycleBudget)))
                continue;
            ++inside;
            EXPECT_EQ(exact[k], p.text.iter) << "pixel (" << pixels[k].i << ", " << pixels[k].j;
            EXPECT_EQ(picture.n[k], p.text.iter) << "pixel (" << pixels[k].i << ", " << pixels[k].j;
        }
        // Whichever pixels the engine took without iterating, none escapes: an escaping pixel
        // it counts ITER is one a direct iteration in double counts so too, beyond double's
        // reach.
        const std::vector<std::uint32_t> at53 =
            DirectCountsAtPrecision(p.text, width, height, escaping, CheckerThreads(), 53);
        for (std::size_t k = 0; k < escaping.size(); ++k)
            EXPECT_NE(at53[k], escaping_exact[k])
                << "pixel (" << escaping[k].i << ", " << escaping[k].j << ") counts ITER";
        std::printf("%-44s %4zu of %zu pixels well inside, %zu with the checker's count\n", p.name,
                    inside, pixels.size(), same);
        EXPECT_GT(inside, 0u);
        EXPECT_LT(inside, pixels.size());
        EXPECT_GE(static_cast<double>(same) / pixels.size(), 0.995);
    }
}

}  // namespace
}  // namespace orvane::test
