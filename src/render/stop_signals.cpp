// The signal block of a render. See stop_signals.h.
#include "render/stop_signals.h"

#include <pthread.h>

#include <ctime>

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
    if (arrived_ == 0) {
        const timespec now{0, 0};
        const int sig = sigtimedwait(&stops_, nullptr, &now);
        if (sig > 0) arrived_ = sig;
    }
    return arrived_;
}

}  // namespace orvane
