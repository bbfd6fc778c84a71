// The worker pool and the staging area of the calculation ahead of the scan. See accelerator.h.
#include "calc/accelerator.h"

#include <algorithm>
#include <bit>
#include <new>
#include <system_error>

#include "calc/fixed.h"
#include "core/program.h"

namespace orvane {

namespace {

float Real(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// A hint to the processor inside a spin loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void CalcAcceleratorDeleter::operator()(CalcAccelerator* accelerator) const {
    delete accelerator;
}

CalcAccelerator::CalcAccelerator(int threads, VectorWidth width)
    : width_(width), counter_(RowCounterFor(width)) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads_ = threads;
    if (threads < 2) return;
    // Starting a thread takes a good part of a millisecond here; one thread starts the others
    // and then works like them, so that the first picture does not wait for them all: the
    // main thread computes every row that no thread has taken yet.
    try {
        starter_ = std::thread([this, threads] {
            try {
                for (int i = 2; i < threads && !Quitting(); ++i) {
                    workers_.emplace_back([this] { Work(); });
                }
            } catch (const std::system_error&) {
                // Fewer threads than asked for: the ones there are do the work.
            }
            Work();
        });
    } catch (const std::system_error&) {
        // No thread at all: the main thread computes every row.
    }
}

CalcAccelerator::~CalcAccelerator() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        next_row_.store(rows_);
    }
    work_.notify_all();
    // The starter has made every other worker once it leaves Work().
    if (starter_.joinable()) starter_.join();
    for (std::thread& t : workers_) t.join();
}

bool CalcAccelerator::Quitting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
}

void CalcAccelerator::Work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        ++busy_;
        const int rows = rows_;
        lock.unlock();
        for (;;) {
            const int i = next_row_.fetch_add(1);
            if (i >= rows) break;
            ComputeRow(i);
            ready_[i].store(1, std::memory_order_seq_cst);
            // Only a main thread asleep on this row needs waking; taking the lock orders this
            // row before one that is just about to sleep.
            if (sleeping_on_.load(std::memory_order_seq_cst) == i) {
                { std::lock_guard<std::mutex> order(mutex_); }
                done_.notify_all();
            }
        }
        lock.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

void CalcAccelerator::ComputeRow(int i) {
    RowInput in = base_;
    if (i == 0) {
        in.xs = first_xs_.data(), in.xs_fix = first_xs_fix_.data();
    } else {
        in.xs = xs_.data(), in.xs_fix = xs_fix_.data();
    }
    in.y = ys_[i], in.y_fix = ys_fix_[i];
    in.count = row_offset_[i + 1] - row_offset_[i];
    counter_(in, counts_.data() + row_offset_[i]);
}

bool CalcAccelerator::Begin(const JobKey& start) {
    if (resumable_ && start == stopped_at_) {
        resumable_ = false;
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    next_row_.store(rows_);  // the old job's rows not yet taken are left
    done_.wait(lock, [&] { return busy_ == 0; });
    resumable_ = false;
    rows_ = 0;
    const int pixs = start.pixs;
    const float infl = Real(start.infl);
    try {
        // The coordinates exactly as the scan accumulates them: x from the start column along
        // the first row and from ULCX along every other, y down from the start row.
        const int first_count = std::max(0, pixs - start.col + 1);
        first_xs_.resize(first_count);
        float x = Real(start.x);
        for (int k = 0; k < first_count; ++k, x = x + infl) first_xs_[k] = x;
        xs_.resize(pixs);
        x = Real(start.ulcx);
        for (int k = 0; k < pixs; ++k, x = x + infl) xs_[k] = x;
        const int rows = pixs - start.row + 1;
        ys_.resize(rows);
        float y = Real(start.y);
        for (int r = 0; r < rows; ++r, y = y - infl) ys_[r] = y;
        auto to_fixed = [](const std::vector<float>& from, std::vector<std::int32_t>& to) {
            to.resize(from.size());
            std::transform(from.begin(), from.end(), to.begin(), ToFixed);
        };
        to_fixed(first_xs_, first_xs_fix_);
        to_fixed(xs_, xs_fix_);
        to_fixed(ys_, ys_fix_);
        row_offset_.resize(rows + 1);
        row_offset_[0] = 0;
        for (int r = 0; r < rows; ++r)
            row_offset_[r + 1] = row_offset_[r] + (r == 0 ? first_count : pixs);
        counts_.resize(row_offset_[rows]);
        ready_ = std::make_unique<std::atomic<std::uint8_t>[]>(rows);
        rows_ = rows;
    } catch (const std::bad_alloc&) {
        return false;
    }
    base_ = RowInput{};
    base_.kind = start.kind;
    base_.iter = start.iter;
    base_.comp = start.comp;
    base_.comp_fix = start.comp_fix;
    base_.conx = Real(start.conx), base_.cony = Real(start.cony);
    base_.conx_fix = ToFixed(base_.conx), base_.cony_fix = ToFixed(base_.cony);
    key_ = start;
    next_row_.store(0);
    ++generation_;
    lock.unlock();
    work_.notify_all();
    return true;
}

const std::uint8_t* CalcAccelerator::Row(int i) {
    while (ready_[i].load(std::memory_order_acquire) == 0) {
        // While row i is not there, the main thread computes the next row no thread has taken:
        // row i itself when nobody has, a later one while a worker is still on row i.
        int unclaimed = next_row_.load();
        if (unclaimed < rows_) {
            if (next_row_.compare_exchange_strong(unclaimed, unclaimed + 1)) {
                ComputeRow(unclaimed);
                ready_[unclaimed].store(1, std::memory_order_release);
            }
            continue;
        }
        // Every row is taken: row i is being computed. A row takes a worker some ten to a
        // hundred microseconds, so spin a little before sleeping.
        for (int spin = 0; spin < 2000 && ready_[i].load(std::memory_order_acquire) == 0; ++spin) {
            CpuRelax();
        }
        if (ready_[i].load(std::memory_order_acquire) != 0) break;
        std::unique_lock<std::mutex> lock(mutex_);
        sleeping_on_.store(i, std::memory_order_seq_cst);
        done_.wait(lock, [&] { return ready_[i].load(std::memory_order_seq_cst) != 0; });
        sleeping_on_.store(-1, std::memory_order_relaxed);
    }
    return counts_.data() + row_offset_[i];
}

}  // namespace orvane
