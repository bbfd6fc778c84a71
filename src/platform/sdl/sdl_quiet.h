// SPDX-License-Identifier: MIT
// Runs a step of SDL's set-up with the error output silenced. The libraries under SDL report
// what they cannot use at length on it (no sound hardware, no Wayland session, no runtime
// folder), and none of that is news to a user: what the program cannot do, it says itself.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace orvane {

template <typename F>
void Quietly(F step) {
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    step();
    if (saved >= 0 && null >= 0) ::dup2(saved, STDERR_FILENO);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
}

}  // namespace orvane
