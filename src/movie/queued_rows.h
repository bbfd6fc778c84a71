// SPDX-License-Identifier: MIT
// A keyframe's rows handed to their sink (the colouring and the PNG) on a thread of their own,
// so that the deep engine's threads compute the next band while the last one is coloured and
// compressed, instead of waiting for it. Each band is copied; a third waits until the sink has
// taken one of two.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "deep/deep_rows.h"

namespace orvane {

class QueuedRows : public DeepRowSink {
  public:
    explicit QueuedRows(DeepRowSink& sink);
    ~QueuedRows() override;  // lets the sink take the bands queued, then ends
    QueuedRows(const QueuedRows&) = delete;
    QueuedRows& operator=(const QueuedRows&) = delete;

    // Queues a copy of the rows; false once the sink has refused a band.
    bool Take(const DeepRows& rows) override;
    // Waits until the sink has taken every band queued; false when it refused one.
    bool Finish();

  private:
    struct Band {
        DeepRows rows;
        std::vector<std::uint32_t> n;
        std::vector<std::uint8_t> escaped;
        std::vector<float> nf, t, dex, dey;
    };
    void Pass();

    DeepRowSink& sink_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Band> queued_;
    bool taking_ = false, failed_ = false, quit_ = false;
    std::thread thread_;
};

}  // namespace orvane
