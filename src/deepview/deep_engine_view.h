// SPDX-License-Identifier: MIT
// The deep view's pictures from the deep engine (deep/deep_engine.h): a coarse picture is the
// same place at a fraction of the size. The full picture is calculated from a reference of its
// own, made at its centre for its size, so that its counts are exactly those of its deep text's
// picture whatever came before. That reference is made as the coarse picture is asked for: on
// a thread of its own while the coarse picture comes from the reference before, where that
// serves it, else first, and the coarse picture from it too; either way one orbit a view.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "deep/deep_engine.h"
#include "deepview/view_engine.h"
#include "platform/platform.h"

namespace orvane {

class DeepEngineView final : public ViewEngine {
  public:
    // `threads` as DeepRequest takes it (0: one per usable processor); the memory a reference
    // takes is asked of `platform` when there is one (Platform::MayTake), else of the system.
    explicit DeepEngineView(int threads = 0, Platform* platform = nullptr)
        : threads_(threads), platform_(platform) {}
    ~DeepEngineView() override;
    DeepEngineView(const DeepEngineView&) = delete;
    DeepEngineView& operator=(const DeepEngineView&) = delete;

    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override;
    double ReferenceWait() const override;
    // What the last picture took and whether it reused the reference (for the benchmark).
    const DeepStats& last_stats() const { return stats_; }

  private:
    // The full picture's reference, being made or made.
    struct Ahead {
        std::string key;  // the picture's text and size
        DeepControl control;
        std::shared_ptr<const DeepReference> reference;
        DeepOutcome outcome = DeepOutcome::Stopped;
        std::thread thread;  // while it is made on a thread of its own
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    };

    DeepRequest RequestFor(const ViewPlace& place, int width, int height, int step,
                           bool distance) const;
    // The view's stop flag and progress (when given) and the memory's check, into `control`.
    void SetUp(DeepControl& control, const std::atomic<bool>* stop, ViewProgress* progress,
               const std::string& prefix);
    DeepOutcome Render(const DeepRequest& request, std::shared_ptr<const DeepReference>& reference,
                       DeepRowSink& sink, DeepControl& control);
    // Begins the reference of the full picture of `request` (the full size): on a thread of its
    // own when `apart`, else here and now; nothing when it is already begun.
    void MakeAhead(const DeepRequest& request, bool apart, const std::atomic<bool>& stop,
                   ViewProgress& progress);
    // Stops and forgets the reference made ahead.
    void DropAhead();
    // The reference made ahead for `key`, waiting until it is made (showing its progress) or
    // `stop` is set; none when it is another's, failed (`outcome` says how) or is still made.
    std::shared_ptr<const DeepReference> TakeAhead(const std::string& key, DeepOutcome& outcome,
                                                   const std::atomic<bool>& stop,
                                                   ViewProgress& progress);
    bool MayTake(std::size_t bytes);

    int threads_;
    Platform* platform_;
    std::shared_ptr<const DeepReference> reference_;
    std::unique_ptr<Ahead> ahead_;
    // The platform's allocation attempts are counted by one thread at a time.
    std::mutex memory_;
    DeepStats stats_;
};

}  // namespace orvane
