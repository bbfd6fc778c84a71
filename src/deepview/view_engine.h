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

    // Room for `count` pixels; what was there stays (a calculation writes every pixel), so
    // that buffers kept from picture to picture cost nothing to make ready.
    void Resize(std::size_t count, bool with_distance) {
        n.resize(count);
        escaped.resize(count);
        nf.resize(count);
        dex.resize(with_distance ? count : 0);
        dey.resize(with_distance ? count : 0);
        distance = with_distance;
    }
};

// Pixels of a picture of width x height calculated one in step x step: the coarse picture's
// side, rounded up.
inline int CoarseSide(int side, int step) {
    return (side + step - 1) / step;
}

enum class ViewOutcome : std::uint8_t {
    Done,
    Stopped,   // `stop` was set before the end
    NoMemory,  // the memory the picture needs could not be had
};

class ViewEngine {
  public:
    virtual ~ViewEngine() = default;
    // `place`'s width x height picture into `data`, sized for it (Resize) with the distance
    // estimate or not. With step above 1 a coarse picture of CoarseSide(width, step) x
    // CoarseSide(height, step) pixels, each standing for a step x step block of the picture.
    // Unless Done, the data are partly the old ones.
    virtual ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step,
                                  ViewData& data, const std::atomic<bool>& stop,
                                  ViewProgress& progress) = 0;
    // After a coarse picture: how many seconds its full picture would still wait for what it
    // needs besides its pixels (a reference being made beside it), as far as can be told now;
    // 0 when nothing is awaited.
    virtual double ReferenceWait() const { return 0; }
};

}  // namespace orvane
