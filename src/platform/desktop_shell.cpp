// SPDX-License-Identifier: MIT
// The shell escape from a window. A shell can only use a terminal whose foreground it may take:
// started without one (a desktop launcher, `setsid`) an interactive shell ends at once, and
// started from the background (`orvane &`) the terminal stops it and the program waiting for it.
// Those cases get a terminal window instead, in a session of its own, so that no terminal can
// stop it either.
#include "platform/desktop_shell.h"

#include <cerrno>

#include "platform/shell.h"
#include "platform/terminal.h"

namespace orvane {

namespace {
constexpr const char* kTerminalEmulator = "x-terminal-emulator";
}  // namespace

int RunShellFromDesktop(Platform& platform, std::string& error) {
    if (TerminalInForeground()) {
        platform.ConsoleWrite(std::string(kShellWaitingLine) + "\n");
        return RunShellOnTerminal(platform, error);
    }
    ChildStart start;
    start.search_path = true;
    start.own_session = true;
    // Every x-terminal-emulator takes -T for its title and -e, last, for what it runs: here a
    // plain sh that prints the line, which the shell's prompt soon takes from the title, in the
    // terminal itself and then becomes the user's shell. The line and the shell are arguments
    // of that sh, never parts of its script, so that no character of theirs is read as sh's.
    int start_errno = 0;
    const int result = RunChildAndWait(
        {kTerminalEmulator, "-T", kShellWaitingLine, "-e", "/bin/sh", "-c",
         "printf '%s\n' \"$1\"; exec \"$0\"", UserShell(platform), kShellWaitingLine},
        start, error, &start_errno);
    if (result == -1 && start_errno == ENOENT) error = "no terminal to run a shell in";
    return result;
}

}  // namespace orvane
