// Running the user's interactive shell: $SHELL (else /bin/sh) with -i on the terminal the
// program runs in, waited for. A pipe closed on exec tells a shell that could not be started
// from one that ran; the parent ignores the terminal's interrupt while it waits, as a shell
// does for its children.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace orvane {

int Platform::RunShell(std::string& error) {
    std::string shell = "/bin/sh";
    if (auto env = GetEnv("SHELL"); env && !env->empty()) shell = *env;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    // The shell gets the terminal in its ordinary state, whatever a backend did with it.
    termios saved{};
    const bool have_tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;

    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        ::close(report[0]);
        const char* argv[] = {shell.c_str(), "-i", nullptr};
        ::execv(shell.c_str(), const_cast<char* const*>(argv));
        const int e = errno;
        [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int result = 0;
    if (pid < 0) {
        error = std::strerror(errno);
        result = -1;
    } else {
        int exec_errno = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &exec_errno, sizeof exec_errno);
        } while (n < 0 && errno == EINTR);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof exec_errno)) {
            error = std::strerror(exec_errno);
            result = -1;
        } else if (WIFSIGNALED(status)) {
            // An interactive shell's exit status is that of the user's last command, so only a
            // shell killed by a signal has ended abnormally.
            error = std::string("terminated by signal ") + std::to_string(WTERMSIG(status)) +
                    " (" + ::strsignal(WTERMSIG(status)) + ")";
            result = 1;
        }
    }
    ::close(report[0]);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    if (have_tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return result;
}

}  // namespace orvane
