// SPDX-License-Identifier: MIT
#include "movie/queued_rows.h"

namespace orvane {

namespace {

constexpr std::size_t kBandsWaiting = 2;

template <typename T>
const T* Copy(const T* from, std::size_t count, std::vector<T>& to) {
    if (!from) return nullptr;
    to.assign(from, from + count);
    return to.data();
}

}  // namespace

QueuedRows::QueuedRows(DeepRowSink& sink) : sink_(sink), thread_([this] { Pass(); }) {}

QueuedRows::~QueuedRows() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool QueuedRows::Take(const DeepRows& rows) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || queued_.size() < kBandsWaiting; });
        if (failed_) return false;
    }
    Band band;
    const std::size_t count = static_cast<std::size_t>(rows.rows) * rows.width;
    band.rows = rows;
    band.rows.n = Copy(rows.n, count, band.n);
    band.rows.escaped = Copy(rows.escaped, count, band.escaped);
    band.rows.nf = Copy(rows.nf, count, band.nf);
    band.rows.t = Copy(rows.t, count, band.t);
    band.rows.dex = Copy(rows.dex, count, band.dex);
    band.rows.dey = Copy(rows.dey, count, band.dey);
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(band));
    }
    changed_.notify_all();
    return true;
}

bool QueuedRows::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || (queued_.empty() && !taking_); });
    return !failed_;
}

void QueuedRows::Pass() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || failed_ || !queued_.empty(); });
        if (failed_ || queued_.empty()) return;
        taking_ = true;
        // The band stays where it is while the deque grows at its back.
        const Band& band = queued_.front();
        lock.unlock();
        const bool ok = sink_.Take(band.rows);
        lock.lock();
        taking_ = false;
        queued_.pop_front();
        if (!ok) failed_ = true;
        changed_.notify_all();
    }
}

}  // namespace orvane
