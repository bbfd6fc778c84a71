// SPDX-License-Identifier: MIT
// Frames handed to the encoder's pipe on a thread of their own, so that the next frame is made
// while the last one is written: a few buffers go round, each filled by the caller and then
// written in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/child_pipe.h"

namespace orvane {

class FrameWriter {
  public:
    // Frames of `bytes` each to `pipe`, `buffers` of them (at least 2) filled or written at
    // once.
    FrameWriter(ChildPipe& pipe, std::size_t bytes, int buffers);
    ~FrameWriter();  // waits for the writes under way, writing no more
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A buffer to fill with the next frame, once one is free; null once a write has failed.
    std::uint8_t* Next();
    // Queues the buffer Next gave for writing.
    void Send();
    // Waits until every frame sent is written; false when a write failed (the program ended).
    bool Drain();

  private:
    void Write();

    ChildPipe& pipe_;
    std::size_t bytes_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::size_t> free_, queued_;
    std::size_t filling_ = 0;
    bool writing_ = false, failed_ = false, quit_ = false;
    std::thread thread_;
};

}  // namespace orvane
