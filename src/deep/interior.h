// SPDX-License-Identifier: MIT
// Pixels in the set's two largest pieces of interior, the main cardioid and the period-2 bulb,
// found by their formulas instead of by iteration. No orbit from there escapes, so such a pixel
// counts ITER, not escaped, as iterating it would; in a shallow picture these pixels are most
// of the time, each running to ITER.
//
// The test is taken only well inside: by a margin (kInteriorMargin) that is millions of times
// the rounding of the pixel's point in double and of the test itself, and never near the
// cardioid's cusp, where that rounding grows without bound. A pixel near the boundary, and so
// every pixel of a deep picture there, is iterated as before.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "deep/pixel_loop.h"
#include "deep/wide.h"

namespace orvane {

inline constexpr double kInteriorMargin = 1e-6;

// Whether the point (cr, ci), rounded to double, is inside the main cardioid or the period-2
// bulb by the margin.
inline bool SurelyInterior(double cr, double ci) {
    // The bulb is the disc |c + 1| < 1/4.
    const double br = cr + 1, bulb = 0.25 - kInteriorMargin;
    if (br * br + ci * ci < bulb * bulb) return true;
    // The cardioid lies within [-3/4, 3/8] x [-0.65, 0.65].
    if (cr < -0.75 || cr > 0.375 || std::abs(ci) > 0.65) return false;
    const double qr = cr - 0.25;
    if (qr * qr + ci * ci < 1e-6) return false;
    // The cardioid is c = mu/2 - mu^2/4 over the unit disc, and away from the cusp
    // mu = 1 - sqrt(1 - 4c) changes by at most 32 times the change of c.
    const std::complex<double> mu = 1.0 - std::sqrt(std::complex<double>(1 - 4 * cr, -4 * ci));
    const double edge = 1 - kInteriorMargin;
    return std::norm(mu) < edge * edge;
}

// A row's pixels split into those that are surely interior, set to ITER at once, and those
// that are iterated.
class InteriorSplit {
  public:
    // Sets the interior pixels of `dc` (offsets from the reference point (cr, ci)) in `pixels`
    // and gathers the others for the counter.
    void Split(double cr, double ci, std::int64_t iter, const std::vector<Wide>& dc,
               std::vector<DeepPixel>& pixels) {
        dc_.clear(), at_.clear();
        skipped_ = false;
        for (std::size_t i = 0; i < dc.size(); ++i) {
            if (SurelyInterior(cr + dc[i].Re(), ci + dc[i].Im())) {
                pixels[i] = {static_cast<std::uint32_t>(iter), false, 0, 0, Wide{}};
                skipped_ = true;
            } else {
                dc_.push_back(dc[i]);
                at_.push_back(i);
            }
        }
        if (skipped_) out_.assign(dc_.size(), DeepPixel{});
        all_dc_ = dc.data(), all_out_ = pixels.data();
    }
    // The pixels to iterate: their offsets and where their results go.
    int count() const { return static_cast<int>(at_.size()); }
    const Wide* dc() const { return skipped_ ? dc_.data() : all_dc_; }
    DeepPixel* out() { return skipped_ ? out_.data() : all_out_; }
    // The iterated pixels' results back in their places in the row.
    void Scatter(std::vector<DeepPixel>& pixels) const {
        if (!skipped_) return;
        for (std::size_t k = 0; k < at_.size(); ++k) pixels[at_[k]] = out_[k];
    }

  private:
    std::vector<Wide> dc_;
    std::vector<DeepPixel> out_;
    std::vector<std::size_t> at_;
    const Wide* all_dc_ = nullptr;
    DeepPixel* all_out_ = nullptr;
    bool skipped_ = false;
};

}  // namespace orvane
