// SPDX-License-Identifier: MIT
// The deep pixels' loops against the strict one-pixel-at-a-time loop, pixel for pixel and bit
// for bit (count, escape, the z at the count): every loop with several pixels in flight and
// every vector width, on rows shorter and longer than the pixels they keep in flight, at
// locations where pixels rebase, take table steps, move to Wide and back, and end in Wide.
#include <gtest/gtest.h>

#include <bit>
#include <string_view>

#include "calc/row_counts.h"
#include "deep/bla.h"
#include "deep/deep_orbit.h"
#include "deep/lanes.h"
#include "deep/pixels_in_flight.h"
#include "support/deep_render.h"

namespace orvane::test {
namespace {

// A picture's reference and table, and its rows as the engine hands them to a loop.
class LoopRig {
  public:
    LoopRig(const DeepText& text, int width, int height) {
        DeepRequest request;
        request.text = text, request.width = width, request.height = height;
        request.threads = 1;
        DeepControl control;
        // The reference and its table are made once the pixels begin.
        control.pause_point = [&](std::string_view name) {
            if (name == "deep-pixels") control.RequestStop();
        };
        RenderDeepInProcess(request, &reference_, &control);
        const DeepOrbit& orbit = reference_->orbit();
        grid_ = MakeDeepGrid(orbit, text, width, height);
        index_ = std::make_unique<TableIndex>(reference_->table());
        task_.orbit = {orbit.zr.data(),      orbit.zi.data(),   orbit.length,
                       orbit.tiny_at.data(), orbit.tiny.data(), orbit.tiny.size()};
        task_.table = index_->View(grid_.d);
        task_.iter = text.iter;
    }

    // Row j from column `from`, `count` pixels, with `counter`.
    std::vector<DeepPixel> Row(LaneCounter counter, int j, int from, int count) const {
        std::vector<Wide> dc(static_cast<std::size_t>(count));
        const Wide dci =
            grid_.dim + Wide::FromDouble(-((j + 0.5) - grid_.height * 0.5), 0) * grid_.d;
        for (int i = 0; i < count; ++i) {
            const double x = (from + i + 0.5) - grid_.width * 0.5;
            dc[static_cast<std::size_t>(i)] =
                Complex(grid_.dre + Wide::FromDouble(x, 0) * grid_.d, dci);
        }
        std::vector<DeepPixel> out(dc.size());
        LaneTask task = task_;
        task.count = count, task.dc = dc.data(), task.out = out.data();
        EXPECT_TRUE(counter(task));
        return out;
    }

    int width() const { return grid_.width; }
    int height() const { return grid_.height; }

  private:
    std::shared_ptr<const DeepReference> reference_;
    DeepGrid grid_;
    std::unique_ptr<TableIndex> index_;
    LaneTask task_;
};

struct Loop {
    const char* name;
    LaneCounter counter;
    VectorWidth needs;
};

const Loop kLoops[] = {
    {"in flight 1", CountPixelsInFlight<1>, VectorWidth::Scalar},
    {"in flight 2", CountPixelsInFlight<2>, VectorWidth::Scalar},
    {"in flight 3", CountPixelsInFlight<3>, VectorWidth::Scalar},
    {"in flight 8", CountPixelsInFlight<8>, VectorWidth::Scalar},
    {"scalar width", CountLanesScalar, VectorWidth::Scalar},
    {"SSE2", CountLanesSse2, VectorWidth::Lanes128},
    {"AVX2", CountLanesAvx2, VectorWidth::Avx2},
    {"AVX-512", CountLanesAvx512, VectorWidth::Avx512},
};

void ExpectSamePixels(const std::vector<DeepPixel>& got, const std::vector<DeepPixel>& want,
                      const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool same =
            got[i].n == want[i].n && got[i].escaped == want[i].escaped &&
            std::bit_cast<std::uint64_t>(got[i].zr) == std::bit_cast<std::uint64_t>(want[i].zr) &&
            std::bit_cast<std::uint64_t>(got[i].zi) == std::bit_cast<std::uint64_t>(want[i].zi);
        if (!same && ++wrong <= 3)
            ADD_FAILURE() << what << ", pixel " << i << ": " << got[i].n << " against "
                          << want[i].n;
    }
}

TEST(DeepLanes, EveryLoopGivesTheOnePixelLoopsPixelsBitForBit) {
    struct Place {
        const char* name;
        DeepText text;
        int width, height;
    };
    DeepText wide_place = DeepLocation("4e533.kfr");
    DeepText edge = wide_place;
    edge.zoom = "1e320", edge.iter = 70000;
    const Place places[] = {
        {"shallow, inside and out", Deep("-0.75,0.1,2e3,3000"), 41, 9},
        {"1e320", edge, 33, 7},
        {"5e113", DeepLocation("5e113.kfr"), 37, 5},
        {"4e533", wide_place, 29, 5},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const LoopRig rig(p.text, p.width, p.height);
        for (int j = 0; j < rig.height(); j += 2) {
            // Whole rows, and pieces shorter than the pixels kept in flight or in lanes.
            for (const auto& [from, count] :
                 {std::pair{0, rig.width()}, std::pair{3, 1}, std::pair{5, 2}, std::pair{7, 5}}) {
                const std::vector<DeepPixel> want = rig.Row(CountPixelsOneByOne, j, from, count);
                for (const Loop& loop : kLoops) {
                    if (!WidthSupported(loop.needs)) continue;
                    ExpectSamePixels(rig.Row(loop.counter, j, from, count), want,
                                     std::string(loop.name) + ", row " + std::to_string(j) +
                                         " from " + std::to_string(from) + ", " +
                                         std::to_string(count) + " pixels");
                }
            }
        }
    }
}

}  // namespace
}  // namespace orvane::test
