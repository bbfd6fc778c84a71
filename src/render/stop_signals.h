// SPDX-License-Identifier: MIT
// Ctrl+C (and the other signals that ask a program to end: SIGTERM, SIGHUP) during a render:
// they are blocked in every thread while the guard lives and taken by the render's own thread
// when it looks, so that it removes its temporary file before it ends. Threads started while
// the guard lives inherit the block.
#pragma once

#include <signal.h>

namespace orvane {

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();  // the signal mask as it was; a stop signal that came too late is dropped
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that arrived since the guard began, or 0; never waits.
    int Arrived();

  private:
    sigset_t stops_{}, previous_{};
    int arrived_ = 0;
};

}  // namespace orvane
