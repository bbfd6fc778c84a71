// SPDX-License-Identifier: MIT
// The interior tests: of the main cardioid and the period-2 bulb by their formulas, and of any
// other component by the proof of its attracting cycle. Every point either takes, drawn at
// random over the whole set from a fixed seed, stays bounded under a long direct iteration in
// long double; points on the boundary and within the margin inside it are never taken by the
// formulas, and points a little further in are; the proof holds at the centres of components
// of several periods, and never at points of the boundary or outside.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "deep/interior.h"

namespace orvane {
namespace {

bool StaysBounded(long double cr, long double ci, int steps) {
    long double zr = 0, zi = 0;
    for (int n = 0; n < steps; ++n) {
        const long double r = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = r;
        if (zr * zr + zi * zi > 4) return false;
    }
    return true;
}

TEST(DeepInterior, EveryPointTakenStaysBounded) {
    std::mt19937_64 random(34);
    std::uniform_real_distribution<double> re(-2.0, 0.5), im(-1.2, 1.2);
    int taken = 0;
    for (int k = 0; k < 20000; ++k) {
        const double cr = re(random), ci = im(random);
        if (!SurelyInterior(cr, ci)) continue;
        ++taken;
        ASSERT_TRUE(StaysBounded(cr, ci, 20000)) << cr << ", " << ci;
    }
    // The cardioid and the bulb are about 1.37 of the 6 square units drawn from.
    EXPECT_GT(taken, 4000);
}

TEST(DeepInterior, EveryPointWithAProvenCycleStaysBounded) {
    std::mt19937_64 random(35);
    std::uniform_real_distribution<double> re(-2.0, 0.5), im(-1.2, 1.2);
    int proven = 0;
    for (int k = 0; k < 20000; ++k) {
        const double cr = re(random), ci = im(random);
        if (!ProvenAttracting(cr, ci, kPointRounding, kCycleBudget)) continue;
        ++proven;
        ASSERT_TRUE(StaysBounded(cr, ci, 20000)) << cr << ", " << ci;
    }
    EXPECT_GT(proven, 4000);
}

TEST(DeepInterior, CyclesAreProvenInsideComponentsAndNeverOnTheBoundaryOrOutside) {
    struct Case {
        const char* name;
        double cr, ci;
        bool proven;
    };
    // clang-format off
    const Case cases[] = {
        {"the main cardioid's centre",       0,             0,            true},
        {"the period-2 bulb's centre",       -1,            0,            true},
        {"period 3 on the axis",             -1.754877666,  0,            true},
        {"period 3 upper bulb",              -0.122561166,  0.744861767,  true},
        {"period 4 on the axis",             -1.310702641,  0,            true},
        {"period 5 in the antenna",          -1.985424253,  0,            true},
        {"the cusp (parabolic)",             0.25,          0,            false},
        {"cardioid and bulb touch",          -0.75,         0,            false},
        {"the tip",                          -2,            0,            false},
        {"i (preperiodic)",                  0,             1,            false},
        {"outside, near the cusp",           0.2501,        0,            false},
        {"outside, far",                     0.5,           0.5,          false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ProvenAttracting(c.cr, c.ci, kPointRounding, kCycleBudget), c.proven) << c.name;
}

// The cardioid's points c = mu/2 - mu^2/4 at |mu| = 1 - depth, and the bulb's at
// |c + 1| = 1/4 - depth, all round (the margin is in mu for one, in c for the other).
TEST(DeepInterior, TheMarginDecidesAtTheBoundaries) {
    struct Case {
        const char* name;
        double depth;
        bool taken;  // away from the cusp
    };
    // clang-format off
    const Case cases[] = {
        {"on the boundary",                 0,       false},
        {"outside",                         -1e-3,   false},
        {"inside by a tenth of the margin", 1e-7,    false},
        {"inside by half the margin",       5e-7,    false},
        {"inside by twice the margin",      2e-6,    true},
        {"well inside",                     0.1,     true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 720; ++k) {
            const double t = 2 * M_PI * (k + 0.5) / 720;
            const std::complex<double> mu = std::polar(1 - c.depth, t);
            const std::complex<double> cardioid = mu / 2.0 - mu * mu / 4.0;
            // Away from the cusp and from where the two touch, where the other's test decides.
            if (std::abs(cardioid - 0.25) > 0.02 && std::abs(cardioid + 0.75) > 0.1) {
                EXPECT_EQ(SurelyInterior(cardioid.real(), cardioid.imag()), c.taken)
                    << "cardioid at " << t;
            }
            const std::complex<double> bulb = -1.0 + std::polar(0.25 - c.depth, t);
            if (std::abs(bulb + 0.75) > 0.1) {
                EXPECT_EQ(SurelyInterior(bulb.real(), bulb.imag()), c.taken) << "bulb at " << t;
            }
        }
    }
}

TEST(DeepInterior, TheCuspIsNeverTaken) {
    for (int k = 0; k < 1000; ++k) {
        const double t = 2 * M_PI * k / 1000;
        const std::complex<double> c = 0.25 + std::polar(1e-3 * (k % 10) / 10, t);
        EXPECT_FALSE(SurelyInterior(c.real(), c.imag())) << c;
    }
}

}  // namespace
}  // namespace orvane
