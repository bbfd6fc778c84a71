// SPDX-License-Identifier: MIT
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
    // A signal that came after the render's last look arrived too late to stop it: the outcome
    // is decided and reported. Where the signals were not blocked before, it would end the
    // process as soon as the mask is restored, so it is taken here; where they were (the native
    // entry blocks them for good), it stays pending and goes with the process.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&previous_, sig) == 1) continue;
        sigset_t pending;
        if (sigpending(&pending) != 0 || sigismember(&pending, sig) != 1) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        int taken = 0;
        sigwait(&one, &taken);
    }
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
