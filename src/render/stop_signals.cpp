// The signal block of a render. See stop_signals.h.
#include "render/stop_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace orvane {

StopSignals::StopSignals() {
    sigemptyset(&stops_);
    sigaddset(&stops_, SIGINT);
    sigaddset(&stops_, SIGTERM);
    sigaddset(&stops_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops_, &previous_);
}

StopSignals::~StopSignals() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int StopSignals::Arrived() {
    if (arrived_ != 0) return arrived_;
    // Taken only when pending, so that sigwait returns at once.
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&pending, sig) == 1) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            int taken = 0;
            if (sigwait(&one, &taken) == 0) arrived_ = taken;
            break;
        }
    }
    return arrived_;
}

}  // namespace orvane
