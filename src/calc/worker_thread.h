// SPDX-License-Identifier: MIT
// A thread of the calculation's pool. Unlike std::thread it has a small stack: the pool's loops
// need a few tens of kilobytes, and the C library keeps small stacks for reuse but unmaps the
// default 8 MiB ones when their threads end, which costs some hundred microseconds each on a
// machine of many cores (every core's address translations are flushed). A program that
// ends right after its picture would spend longer ending its threads than computing it.
//
// It also starts on a processor chosen for it. The scheduler places a new thread beside its
// creator, which is busy, and the two then share that processor for a whole time slice (some
// milliseconds, longer than a picture) before one of them moves. A thread made to start
// elsewhere is free to move from then on.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

class WorkerThread {
  public:
    // Runs `body` on a new thread that starts on processor `cpu` (-1: where the system puts
    // it); throws std::system_error when no thread can be had.
    explicit WorkerThread(std::function<void()> body, int cpu = -1);
    // Waits for the thread's end if it was not joined yet.
    ~WorkerThread();
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&&) = delete;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Join();

  private:
    struct Start;
    static void* Run(void* start);

    pthread_t thread_{};
    std::unique_ptr<Start> start_;  // lives until the thread is joined
    bool joinable_ = false;
};

// The processors this process may run on, the caller's own last, to start threads on in turn;
// empty when the system does not tell.
std::vector<int> StartCpus();
// How many processors the calling thread may run on: fewer than the machine has under
// `taskset` or in a container limited to some of them.
int UsableCpus();

}  // namespace orvane
