// SPDX-License-Identifier: MIT
// The shell escape of a program with a window, however it was started: from the foreground of a
// terminal, the shell runs there; from a desktop launcher, with no terminal, or from the
// background of a terminal, it runs in a terminal window of its own.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orvane {

// The line the terminal shows before the shell starts there.
inline constexpr const char* kShellWaitingLine =
    "Orvane is waiting: type exit to return to the picture.";

// What a window backend's RunShell does (Platform::RunShell's promise). The terminal window is
// the system's chosen one, `x-terminal-emulator`, given the line above as its title and as its
// first line, then the user's shell; where there is none, the shell cannot be started and
// `error` says "no terminal to run a shell in".
int RunShellFromDesktop(Platform& platform, std::string& error);

}  // namespace orvane
