// SPDX-License-Identifier: MIT
// The calculation's threads where there are none: a build for a platform without threads (the
// browser edition's one-thread build, which runs from any web host without cross-origin
// isolation) defines ORVANE_CALC_NO_THREADS, and these definitions stand in for
// worker_thread.cpp's. The calculation is set up with one thread there (the main one), which
// makes no WorkerThread at all; should anything ask for one, no thread can be had.
#ifdef ORVANE_CALC_NO_THREADS

#include <cerrno>
#include <system_error>

#include "calc/worker_thread.h"

namespace orvane {

struct WorkerThread::Start {};

WorkerThread::WorkerThread(std::function<void()>, int) {
    throw std::system_error(ENOSYS, std::generic_category(), "this build has no threads");
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(other.thread_), start_(std::move(other.start_)), joinable_(other.joinable_) {
    other.joinable_ = false;
}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Join() {
    joinable_ = false;
}

void* WorkerThread::Run(void*) {
    return nullptr;
}

std::vector<int> StartCpus() {
    return {};
}

int UsableCpus() {
    return 1;
}

}  // namespace orvane

#endif  // ORVANE_CALC_NO_THREADS
