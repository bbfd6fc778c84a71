// SPDX-License-Identifier: MIT
#include "movie/frame_writer.h"

#include <algorithm>

namespace orvane {

FrameWriter::FrameWriter(ChildPipe& pipe, std::size_t bytes, int buffers)
    : pipe_(pipe), bytes_(bytes) {
    buffers_.resize(static_cast<std::size_t>(std::max(2, buffers)),
                    std::vector<std::uint8_t>(bytes));
    for (std::size_t k = 0; k < buffers_.size(); ++k) free_.push_back(k);
    thread_ = std::thread([this] { Write(); });
}

FrameWriter::~FrameWriter() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint8_t* FrameWriter::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_) return nullptr;
    filling_ = free_.front();
    free_.pop_front();
    return buffers_[filling_].data();
}

void FrameWriter::Send() {
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(filling_);
    }
    changed_.notify_all();
}

bool FrameWriter::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || (queued_.empty() && !writing_); });
    return !failed_;
}

void FrameWriter::Write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queued_.empty(); });
        if (quit_ || failed_) return;
        const std::size_t k = queued_.front();
        queued_.pop_front();
        writing_ = true;
        lock.unlock();
        const bool ok = pipe_.Write(buffers_[k].data(), bytes_);
        lock.lock();
        writing_ = false;
        if (!ok) failed_ = true;
        free_.push_back(k);
        changed_.notify_all();
        if (failed_) return;
    }
}

}  // namespace orvane
