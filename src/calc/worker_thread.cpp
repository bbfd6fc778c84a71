// SPDX-License-Identifier: MIT
// The pool's threads, made with pthreads for the size of their stacks and the processor they
// start on. See worker_thread.h.
// Builds without threads take worker_thread_none.cpp instead.
#ifndef ORVANE_CALC_NO_THREADS

#include "calc/worker_thread.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace orvane {

namespace {

// Ample for the pool's loops, also in the sanitizers' builds, whose frames are larger.
constexpr std::size_t kStackBytes = 512 * 1024;

}  // namespace

struct WorkerThread::Start {
    std::function<void()> body;
    bool placed = false;
    cpu_set_t allowed;  // the process's processors, given back once the thread runs
};

WorkerThread::WorkerThread(std::function<void()> body, int cpu)
    : start_(std::make_unique<Start>()) {
    start_->body = std::move(body);
    // Placed first; a processor gone offline meanwhile refuses the thread, which then starts
    // where the system puts it.
    for (const bool place : {true, false}) {
        if (place && (cpu < 0 || cpu >= CPU_SETSIZE)) continue;
        pthread_attr_t attr;
        int error = pthread_attr_init(&attr);
        if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_attr_init");
        error = pthread_attr_setstacksize(&attr, kStackBytes);
        start_->placed = false;
#ifndef __EMSCRIPTEN__  // WebAssembly's threads are the browser's workers, placed by it
        if (error == 0 && place &&
            sched_getaffinity(0, sizeof start_->allowed, &start_->allowed) == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            start_->placed = pthread_attr_setaffinity_np(&attr, sizeof one, &one) == 0;
        }
#endif
        if (error == 0) error = pthread_create(&thread_, &attr, &WorkerThread::Run, start_.get());
        pthread_attr_destroy(&attr);
        if (error == 0) {
            joinable_ = true;
            return;
        }
        if (!place) throw std::system_error(error, std::generic_category(), "pthread_create");
    }
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(other.thread_), start_(std::move(other.start_)), joinable_(other.joinable_) {
    other.joinable_ = false;
}

WorkerThread::~WorkerThread() {
    Join();
}

void WorkerThread::Join() {
    if (!joinable_) return;
    pthread_join(thread_, nullptr);
    joinable_ = false;
}

void* WorkerThread::Run(void* start) {
    Start& s = *static_cast<Start*>(start);
#ifndef __EMSCRIPTEN__
    if (s.placed) pthread_setaffinity_np(pthread_self(), sizeof s.allowed, &s.allowed);
#endif
    s.body();
    return nullptr;
}

#ifdef __EMSCRIPTEN__
// The browser tells how many processors there are (navigator.hardwareConcurrency), not which.
std::vector<int> StartCpus() {
    return {};
}

int UsableCpus() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
#else
std::vector<int> StartCpus() {
    std::vector<int> cpus;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    const int own = sched_getcpu();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && cpu != own) cpus.push_back(cpu);
    }
    if (own >= 0 && own < CPU_SETSIZE && CPU_ISSET(own, &allowed)) cpus.push_back(own);
    return cpus;
}

int UsableCpus() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return CPU_COUNT(&allowed);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
#endif

}  // namespace orvane

#endif  // ORVANE_CALC_NO_THREADS
