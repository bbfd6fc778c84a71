// SPDX-License-Identifier: MIT
// What a deep render and its caller share while it runs: the stop flag (set from any thread,
// obeyed within milliseconds in every phase), the phase and its share done, and a hook the
// engine calls often from the calling thread, so that a caller with no thread of its own
// (a command line taking Ctrl+C, a test's pause point) can look around and stop the render.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/memory_left.h"

namespace orvane {

enum class DeepPhase : std::uint8_t {
    Waiting,    // not begun
    Reference,  // the reference orbit, in arbitrary precision (serial)
    Table,      // the approximation table
    Pixels,     // the pixels, on every core
    Done,
};

// "reference orbit", "approximation table", "pixels", ...
const char* DeepPhaseName(DeepPhase phase);

class DeepControl {
  public:
    // Asks the render to stop; it returns DeepOutcome::Stopped soon after. Any thread.
    void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // The flag itself, for loops that look at it without calling here.
    const std::atomic<bool>& stop_flag() const { return stop_; }

    DeepPhase phase() const { return phase_.load(std::memory_order_relaxed); }
    // The share of the current phase done, 0 to 1.
    double fraction() const {
        const std::int64_t total = total_.load(std::memory_order_relaxed);
        return total > 0 ? static_cast<double>(done_.load(std::memory_order_relaxed)) / total : 0.0;
    }

    // Called from the render's calling thread at least every few milliseconds while it runs
    // (and once as each phase begins): may call RequestStop. Not called from other threads.
    std::function<void(DeepControl&)> poll;
    // Tests only: called from the calling thread once in each phase, when a little of it is
    // done ("deep-reference", "deep-table", "deep-pixels"), so that a test can act there.
    std::function<void(std::string_view)> pause_point;
    // Asked from the calling thread before the reference or its table takes `bytes` more: false
    // refuses them, and the render ends for want of memory. Unset, what the system leaves the
    // process decides (platform/memory_left.h); a caller with a platform asks it instead
    // (Platform::MayTake), so that the fault plan reaches the render.
    std::function<bool(std::size_t bytes)> may_take;

    // The engine's side.
    void BeginPhase(DeepPhase phase, std::int64_t total) {
        done_.store(0, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
        phase_.store(phase, std::memory_order_relaxed);
    }
    void SetDone(std::int64_t done) { done_.store(done, std::memory_order_relaxed); }
    void AddDone(std::int64_t n) { done_.fetch_add(n, std::memory_order_relaxed); }
    void Poll() {
        if (poll) poll(*this);
    }
    void Pause(std::string_view name) {
        if (pause_point) pause_point(name);
    }
    bool MayTake(std::size_t bytes) { return may_take ? may_take(bytes) : bytes <= MemoryLeft(); }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<DeepPhase> phase_{DeepPhase::Waiting};
    std::atomic<std::int64_t> done_{0}, total_{0};
};

}  // namespace orvane
