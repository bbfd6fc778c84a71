// The calculation's threads in the browser edition, which has none: the page is not built for
// shared memory, so that it runs from any web host without cross-origin isolation. The
// calculation is set up with one thread (the main one), which makes no WorkerThread at all;
// these definitions stand in for calc/worker_thread.cpp, which the web build leaves out, and
// say that no thread can be had should anything ask for one.
#include <cerrno>
#include <system_error>

#include "calc/worker_thread.h"

namespace orvane {

struct WorkerThread::Start {};

WorkerThread::WorkerThread(std::function<void()>, int) {
    throw std::system_error(ENOSYS, std::generic_category(), "no threads in the browser");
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
