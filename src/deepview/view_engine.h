// SPDX-License-Identifier: MIT
// What the deep view asks of the engine that calculates its pictures: the counts of a place's
// picture at a size, coarse or full, stopped at once when asked, with progress per phase. The
// engine may keep what it worked out (a reference orbit) for the next picture; the counts never
// depend on whether it did.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "deepview/view_place.h"

namespace orvane {

// The phase of a calculation and how far it is, told from any thread, read by the view.
class ViewProgress {
  public:
    void Set(std::string phase, double fraction) {
        std::lock_guard lock(mutex_);
        phase_ = std::move(phase);
        fraction_ = fraction;
    }
    void SetFraction(double fraction) {
        std::lock_guard lock(mutex_);
        fraction_ = fraction;
    }
    std::pair<std::string, double> Get() const {
        std::lock_guard lock(mutex_);
        return {phase_, fraction_};
    }

    // Called by the engine every few milliseconds from the thread that called Calculate, never
    // with the lock held: a view that calculates on the thread that also watches its events (a
    // page without threads) looks at them here, and sets the stop flag when one came.
    std::function<void()> poll;
    void Poll() {
        if (poll) poll();
    }

  private:
    mutable std::mutex mutex_;
    std::string phase_;
    double fraction_ = 0;
};

// What a picture's pixels hold, one value each, rows from the top: the count, whether the
// pixel escaped and the continuous part of its count always, the distance estimate (in pixel
// spacings) when asked for.
struct ViewData {
    std::vector<std::uint32_t> n;
    std::vector<std::uint8_t> escaped;
    std::vector<float> nf, dex, dey;
    bool distance = false;

    void Resize(std::size_t count, bool with_distance) {
        n.assign(count, 0);
        escaped.assign(count, 0);
        nf.assign(count, 0);
        dex.assign(with_distance ? count : 0, 0);
        dey.assign(with_distance ? count : 0, 0);
        distance = with_distance;
    }
};

class ViewEngine {
  public:
    virtual ~ViewEngine() = default;
    // `place`'s width x height picture into `data`, sized for it (Resize) with the distance
    // estimate or not. With step above 1 only the top left pixel of each step x step block is
    // calculated, and the whole block gets its values. False when `stop` was set before the
    // end: the data are then partly the old ones.
    virtual bool Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                           const std::atomic<bool>& stop, ViewProgress& progress) = 0;
};

}  // namespace orvane
