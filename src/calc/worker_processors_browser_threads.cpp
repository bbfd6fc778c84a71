// SPDX-License-Identifier: MIT
// The pool's processors in the threaded browser build. WebAssembly's threads are the browser's
// workers, placed by it; it tells how many processors there are (navigator.hardwareConcurrency),
// not which. See worker_processors.h. Every processor calculates, though the page's own thread
// draws beside them: on the threaded page with 15 processors, W2 calculated again took 31.5 ms
// (fixed) and 30.0 ms (float) at best on 15 threads, 40.5 and 41.6 on 14, 36.8 and 37.3 on 13
// (12 pictures each, taken in turn, on a machine loaded by other builds).
#include <algorithm>
#include <thread>
#include <vector>

#include "calc/worker_processors.h"
#include "calc/worker_thread.h"

namespace orvane {

bool PlaceThreadStart(pthread_attr_t&, int, cpu_set_t&) {
    return false;
}

void GiveBackProcessors(const cpu_set_t&) {}

std::vector<int> StartCpus() {
    return {};
}

int UsableCpus() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace orvane
