// SPDX-License-Identifier: MIT
// Running another program and waiting for it: the user's shell on the program's own terminal,
// or a terminal window of its own where there is no terminal to use.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvane {

// How the child is started.
struct ChildStart {
    // argv[0] is looked for on PATH when it has no slash; otherwise it is run as named.
    bool search_path = false;
    // The child gets a session of its own, away from any terminal: nothing it does can make the
    // terminal stop it, or the program. Its standard input is then /dev/null.
    bool own_session = false;
};

// Runs argv[0] with `argv` and waits for it: 0 when
// it ran and ended normally, -1 when it could not be started (`error` then holds the system's
// reason, and `start_errno`, when given, its errno value), another non-zero value when it was
// killed by a signal (`error` says which). While it runs, the terminal's interrupt and quit keys
// are left to the child.
int RunChildAndWait(const std::vector<std::string>& argv, ChildStart start, std::string& error,
                    int* start_errno = nullptr);

// The user's shell: $SHELL, else /bin/sh.
std::string UserShell(Platform& platform);

// The user's shell, interactive, on the terminal the program was started from, as
// Platform::RunShell promises. The terminal gets back its settings and, should the shell have
// left it to another process group, its foreground.
int RunShellOnTerminal(Platform& platform, std::string& error);

}  // namespace orvane
