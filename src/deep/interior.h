// SPDX-License-Identifier: MIT
// Pixels in the interior of the set, found without iterating them to ITER: in the two largest
// components, the main cardioid and the period-2 bulb, by their formulas; in any other, in a
// shallow picture, by the proof of an attracting cycle. No orbit from there escapes, so such a
// pixel counts ITER, not escaped, as iterating it would; in a shallow picture these pixels are
// most of the time, each running to ITER.
//
// Each test holds for the exact point, not only the one in double: the formulas are taken only
// well inside, by a margin (kInteriorMargin) that is millions of times the rounding of the
// pixel's point and of the test itself, and never near the cardioid's cusp, where that
// rounding grows without bound; the proof carries every rounding in its bounds. A pixel near
// the boundary, and so every pixel of a deep picture there, is iterated as before.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "deep/pixel_loop.h"
#include "deep/wide.h"

namespace orvane {

inline constexpr double kInteriorMargin = 1e-6;
// A bound on how far a pixel's point in double lies from its exact point (|c| < 2): a few
// roundings of 2^-53 at most, ten times over.
inline constexpr double kPointRounding = 1e-14;
// The pixel spacing from which an attracting cycle is looked for, and the iterations spent
// on a pixel beside one whose orbit escaped (beside any other, all of ITER).
inline constexpr double kCycleSpacing = 1e-11;
inline constexpr std::int64_t kCycleBudget = 4096;
// Where the orbits escape, the pixels of a row tried: one in so many.
inline constexpr std::size_t kCycleStride = 8;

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

// Whether every point within `rho` of (cr, ci) has an attracting cycle, and so lies in the
// interior of the set, proven by a disc that the cycle's return map takes strictly inside
// itself: a holomorphic map of a closed disc into its interior has an attracting fixed point
// there, and an attracting cycle draws in the orbit of 0, which then never escapes. The disc
// is found on an orbit in double, at most `budget` iterations long; its images are carried
// with their radius bounding every rounding, so that the proof holds for the exact points.
// Escaped when the orbit in double escaped, Unknown when the budget ran out first.
enum class CycleProof { Escaped, Unknown, Proven };
inline CycleProof ProveAttracting(double cr, double ci, double rho, std::int64_t budget) {
    // Brent's cycle search: the orbit against the iterate saved at the last power of two.
    double zr = 0, zi = 0, sr = 0, si = 0;
    std::int64_t power = 1, lambda = 0;
    int attempts = 0;
    for (std::int64_t n = 0; n < budget; ++n) {
        const double r = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = r;
        if (zr * zr + zi * zi > 4) return CycleProof::Escaped;
        ++lambda;
        const double gap = std::max(std::abs(zr - sr), std::abs(zi - si));
        if (gap < 1e-9 && attempts < 3) {
            ++attempts;
            for (const double scale : {4.0, 64.0, 1024.0}) {
                const double radius = scale * gap + 1e-12;
                // The disc's images: centre w, radius q covering the square's spread, the
                // rounding of the centre, the points of c's disc and the radius's own rounding.
                double wr = zr, wi = zi, q = radius;
                for (std::int64_t k = 0; k < lambda && q < 1; ++k) {
                    const double norm = wr * wr + wi * wi;
                    const double slack = 1e-15 * (norm + std::abs(cr) + std::abs(ci)) + 1e-300;
                    q = (2 * std::sqrt(norm) * q + q * q + rho + slack) * (1 + 1e-12);
                    const double nr = wr * wr - wi * wi + cr;
                    wi = 2 * wr * wi + ci;
                    wr = nr;
                }
                const double apart =
                    std::hypot(wr - zr, wi - zi) + 1e-15 * (std::abs(zr) + std::abs(zi));
                if ((apart + q) * (1 + 1e-12) < radius) return CycleProof::Proven;
            }
        }
        if (lambda == power) {
            sr = zr, si = zi;
            power *= 2, lambda = 0;
        }
    }
    return CycleProof::Unknown;
}

inline bool ProvenAttracting(double cr, double ci, double rho, std::int64_t budget) {
    return ProveAttracting(cr, ci, rho, budget) == CycleProof::Proven;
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
        inside_.assign(dc.size(), 0);
        for (std::size_t i = 0; i < dc.size(); ++i)
            inside_[i] = SurelyInterior(cr + dc[i].Re(), ci + dc[i].Im());
        // The cycle's proof where pixels lie far apart beside the rounding of their points:
        // deeper, iterating is cheaper.
        const double spacing = dc.size() >= 2 ? std::abs(dc[1].Re() - dc[0].Re()) : 0;
        if (spacing > kCycleSpacing) Cycles(cr, ci, iter, dc);
        all_dc_ = dc.data(), all_out_ = pixels.data(), all_count_ = dc.size();
        // A row with no interior pixel, as every row of a deep picture, is iterated in place.
        skipped_ = std::find(inside_.begin(), inside_.end(), 1) != inside_.end();
        if (!skipped_) return;
        for (std::size_t i = 0; i < dc.size(); ++i) {
            if (inside_[i]) {
                pixels[i] = {static_cast<std::uint32_t>(iter), false, 0, 0, Wide{}};
            } else {
                dc_.push_back(dc[i]);
                at_.push_back(i);
            }
        }
        out_.assign(dc_.size(), DeepPixel{});
    }
    // The pixels to iterate: their offsets and where their results go.
    int count() const { return static_cast<int>(skipped_ ? at_.size() : all_count_); }
    const Wide* dc() const { return skipped_ ? dc_.data() : all_dc_; }
    DeepPixel* out() { return skipped_ ? out_.data() : all_out_; }
    // The iterated pixels' results back in their places in the row.
    void Scatter(std::vector<DeepPixel>& pixels) const {
        if (!skipped_) return;
        for (std::size_t k = 0; k < at_.size(); ++k) pixels[at_[k]] = out_[k];
    }

  private:
    // The cycles' proofs along the row. Beside a pixel whose orbit did not escape, the next is
    // likely inside too, and slow cycles near the boundary are worth all of ITER. Where the
    // orbits escape, only every kCycleStride-th pixel is tried, for a part of ITER; once one
    // does not escape, those passed over before it are tried back to the first that escapes.
    void Cycles(double cr, double ci, std::int64_t iter, const std::vector<Wide>& dc) {
        const std::int64_t part = std::min<std::int64_t>(iter, kCycleBudget);
        const auto prove = [&](std::size_t i, CycleProof left) {
            const CycleProof p = ProveAttracting(cr + dc[i].Re(), ci + dc[i].Im(), kPointRounding,
                                                 left == CycleProof::Escaped ? part : iter);
            if (p == CycleProof::Proven) inside_[i] = 1;
            return p;
        };
        CycleProof left = CycleProof::Escaped;
        std::size_t next = 0, passed = 0;  // the next pixel tried; the first passed over
        for (std::size_t i = 0; i < dc.size(); ++i) {
            if (inside_[i] || (left == CycleProof::Escaped && i < next)) continue;
            left = prove(i, left);
            if (left == CycleProof::Escaped) {
                next = i + kCycleStride;
            } else {
                CycleProof back = left;
                for (std::size_t b = i; b-- > passed && back != CycleProof::Escaped;)
                    if (!inside_[b]) back = prove(b, back);
            }
            passed = i + 1;
        }
    }

    std::vector<std::uint8_t> inside_;
    std::vector<Wide> dc_;
    std::vector<DeepPixel> out_;
    std::vector<std::size_t> at_;
    const Wide* all_dc_ = nullptr;
    DeepPixel* all_out_ = nullptr;
    std::size_t all_count_ = 0;
    bool skipped_ = false;
};

}  // namespace orvane
