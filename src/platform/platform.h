// SPDX-License-Identifier: MIT
// The one seam between the program and the world: screen, keyboard, console, shell, files,
// memory, clock and environment. Core, calc, ui, files and export reach the outside only through
// a Platform&; they never include SDL, never call fopen/malloc, never read the clock or the
// environment themselves.
//
// The drawing and text code is shared (Screen); a backend supplies the virtual functions below:
// presenting frames, delivering keys, the console, the shell and the clock. Files and memory are
// ordinary POSIX code here in the base class, with the fault injection that lets tests reach
// every failure path (a chosen allocation or open fails, writes meet a full disk); the one part
// of them a backend replaces is the storage behind the files (storage.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/second_screen.h"
#include "platform/storage.h"
#include "platform/test_hooks.h"

namespace orvane {

// A block of memory obtained through Platform::Allocate: zero-filled, one contiguous array.
using Block = std::vector<std::uint8_t>;

// Thrown by Platform::ExitProgram and caught by main(): the program ends with this code, after
// the stack (and with it every buffer) is unwound.
struct ProgramExit {
    int code;
};

// Local date and time of day, as the EPSF export prints them.
struct LocalTime {
    int year, month, day, hour, minute, second;
};

// An open file. Reading and writing go through the Platform so that a full disk can be faked.
class File {
  public:
    virtual ~File() = default;
    // Reads up to n bytes; returns how many were read (0 at the end or on an error).
    virtual std::size_t Read(std::uint8_t* data, std::size_t n) = 0;
    // Returns false when not all bytes could be written.
    virtual bool Write(const std::uint8_t* data, std::size_t n) = 0;
    // Writes out what is buffered; false on an error.
    virtual bool Flush() = 0;
    // Closes the file; false when a buffered write or the close itself failed. Idempotent.
    virtual bool Close() = 0;
    // File length in bytes, or -1 when unknown.
    virtual long Size() = 0;
    // Writes out what is buffered and waits until the system has it on the disk; false on an
    // error.
    virtual bool Sync() { return Flush(); }
    // Writes out what is buffered and goes back to the first byte, for reading what was written
    // (a file made with CreateExclusive); false on an error.
    virtual bool Rewind() { return false; }
    // A file made by CreateTemporary without a name gets one in its directory: `pattern` ends in
    // XXXXXX, which is replaced by the letters that made a new name. True at once for a file that
    // has a name already (pattern is left alone then); false when no name could be given.
    virtual bool GiveName(std::string& pattern) {
        (void)pattern;
        return true;
    }
    // True when the file has a name in its directory.
    virtual bool Named() const { return true; }
};

enum class VideoMode { Graphics640x480x16, Previous };

class Platform {
  public:
    explicit Platform(FaultPlan faults = {});
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The 640 x 480 screen with its text grid; drawing through it is the same for every backend.
    Screen& screen() { return screen_; }

    // --- Backend services -----------------------------------------------------------------
    // Switches to the 640 x 480 x 16 graphics mode (true when it could) or back to the mode of
    // the start (always true).
    virtual bool SetVideoMode(VideoMode mode) = 0;
    // True when a key waits; never consumes it. It is called after every sample of a
    // calculation, so the answers a backend knows in advance to be false (GrantQuietPolls) cost a
    // counter here instead of a call into the backend.
    bool KeyPending() {
        if (quiet_polls_ > 0) {
            --quiet_polls_;
            return false;
        }
        return PollKey();
    }
    // How many of the next KeyPending calls answer false without reaching the backend. A caller
    // that makes that many calls with nothing in between that the backend sees may make them
    // at once with SkipQuietPolls(n), n at most quiet_polls().
    long quiet_polls() const { return quiet_polls_; }
    void SkipQuietPolls(long n) { quiet_polls_ -= n; }
    // The next key code (0..255), waiting for one; extended keys arrive as two codes. What it
    // takes changes what is pending, so it ends any grant of quiet polls.
    int ReadKey() {
        quiet_polls_ = 0;
        return TakeKey();
    }
    // Writes text to the console (the terminal the program runs in).
    virtual void ConsoleWrite(std::string_view text) = 0;
    // Writes text to the error output.
    virtual void ErrorWrite(std::string_view text) = 0;
    // Writes a line for whoever looks after the program (why a file could not be opened): the
    // error output natively; never on the program's own screen or console.
    virtual void DiagnosticWrite(std::string_view line) { ErrorWrite(line); }
    // The one-line message a program ends with before its screen opened (the file it was to
    // open is damaged), after the same line on the error output: a desktop backend shows it in
    // a message box when no terminal shows the error output (started from a file manager).
    virtual void AlertUser(std::string_view /*message*/) {}
    // Sounds the bell: character 7 to the console (and whatever the backend adds).
    virtual void Bell() = 0;
    // Waits for one key typed on the console; end of input counts as a key.
    virtual void ConsoleWaitKey() = 0;
    // Runs the user's interactive shell and waits: 0 when it ran and ended normally, -1 when it
    // could not be started, another non-zero value when it was killed. `error` receives the
    // system's reason when it is not 0.
    virtual int RunShell(std::string& error);
    // The local date and time.
    virtual LocalTime Now();
    // The picture the image area shows, as its picture text (core/picture_text.h), told each
    // turn of the main loop before the calculation starts or resumes: what a screenshot names
    // and the browser's address holds. The backend keeps it; it draws nothing.
    virtual void ShowingPicture(std::string_view text) { picture_text_ = text; }
    const std::string& picture_text() const { return picture_text_; }
    // The second screen (platform/second_screen.h) that F12 opens, or none; with `first`, the
    // backend opens it as soon as the program has its screen, before it reads a key. The
    // program never learns of either.
    void SetSecondScreen(SecondScreen* screen, bool first = false) {
        second_screen_ = screen;
        second_screen_first_ = first && screen != nullptr;
    }

    // --- Shared services ---------------------------------------------------------------------
    // Ends the program with `code` (never returns): here by unwinding the stack to main(); a
    // backend whose program cannot unwind (the browser's, built without exceptions) ends it its
    // own way.
    [[noreturn]] virtual void ExitProgram(int code);
    // The value of an environment variable, if set.
    std::optional<std::string> GetEnv(const std::string& name);
    // The home folder the user database gives the user running the program (whatever HOME
    // says); nothing when it has no entry for the user, or none that is an absolute path.
    std::optional<std::string> UserHome();

    // Memory: a zero-filled block of n bytes, or nothing when memory cannot be had (or the
    // fault plan says this attempt fails). Every call counts as one attempt.
    std::optional<Block> Allocate(std::size_t n);
    // Whether the process may take n bytes more (MemoryLeft: its limits and the system's
    // memory), for work that grows a block at a time, which the system would otherwise give
    // and later take back by ending the process. Counts as one allocation attempt, which the
    // fault plan may fail.
    bool MayTake(std::size_t n);

    // Files. Paths are host paths (the DOS mapping lives in files/dos_path). The looks at a file
    // or folder, the renames, the removals and the locks go through the backend's storage
    // (storage.h), so that the browser's see the storage its tabs share.
    bool Exists(const std::string& path);
    // Creates a new file that must not exist yet, mode 0600, never following a symbolic link at
    // the name; open for writing and, after Rewind, for reading back. Counts as one open.
    std::unique_ptr<File> CreateExclusive(const std::string& path);
    // Makes a file from CreateExclusive ready for reading back what was written (Rewind).
    // Counts as one open, as the reopening of a closed file would.
    bool ReopenForReading(File& file);
    // Creates a new, empty file that is to replace `target`, with the permissions and group
    // `target` has (or the permissions it would get when created). A symbolic link at `target` is
    // followed: `replaced` receives the path of the file that is to be replaced. Nothing (an open
    // failure) when something that is not a regular file is there, or a file we may not write.
    // The new file has no name where the system allows it; `temp_path` receives the pattern of the
    // temporary name it gets (File::GiveName) just before it is renamed over `replaced`, or, where
    // it had to be named at once, that name. Stale temporary files of that pattern, older than a
    // minute and ours, left by a run that was killed, are removed first. Counts as one open.
    std::unique_ptr<File> CreateTemporary(const std::string& target, std::string& temp_path,
                                          std::string& replaced);
    // Opens a regular file for reading, never waiting (a FIFO or a device is refused); nothing
    // when it cannot. Counts as one open.
    std::unique_ptr<File> OpenRead(const std::string& path);
    bool Delete(const std::string& path);
    // Replaces `to` by `from` in one step (both in the same directory). A backend whose files
    // live in memory before they reach lasting storage (the browser's) also makes them last here,
    // and answers false when they could not.
    bool Rename(const std::string& from, const std::string& to);
    // Waits until the directory holding `path` has its entries on the disk (after a rename).
    bool SyncDirectoryOf(const std::string& path);
    // The storage's lock on `lock_path` (Storage::TryLock).
    LockAttempt TryLock(const std::string& lock_path) { return storage_->TryLock(lock_path); }
    // Creates a directory and its parents (with `mode` under the umask for the ones created);
    // true if it exists. False, with errno saying why, when it cannot be made (ENOTDIR when
    // something that is not a directory is in the way).
    bool MakeDirectories(const std::string& path, unsigned mode = 0700);
    // The names in a directory (no "." and ".."); empty when it cannot be read.
    std::vector<std::string> ListDirectory(const std::string& path);

    // Why the last create or open for reading failed: the system's text ("No such file or
    // directory", "Is a directory", "not a regular file", ...), kept until the next failure.
    const std::string& open_error() const { return open_error_; }

    // Counters the harness reports.
    long bells() const { return bells_; }
    // The fault plan, its counts and the pause points of test runs.
    TestHooks& test_hooks() { return test_hooks_; }
    const TestHooks& test_hooks() const { return test_hooks_; }

  protected:
    // The backend's KeyPending and ReadKey.
    virtual bool PollKey() = 0;
    virtual int TakeKey() = 0;
    // The next n calls of KeyPending answer false without reaching PollKey. A backend grants
    // only what holds until then whatever happens, short of a ReadKey.
    void GrantQuietPolls(long n) { quiet_polls_ = n; }

    void CountBell() { ++bells_; }
    // The backend's storage in place of the disk's, from its constructor on.
    void UseStorage(std::unique_ptr<Storage> storage) { storage_ = std::move(storage); }
    SecondScreen* second_screen() const { return second_screen_; }
    // True once, for the backend that is to open the second screen first.
    bool TakeSecondScreenFirst() {
        const bool first = second_screen_first_;
        second_screen_first_ = false;
        return first;
    }
    // Called by File implementations before writing n bytes: how many may still be written
    // before the fake disk is full.
    std::size_t WriteAllowance(std::size_t n);
    friend class PosixFile;

  private:
    std::string picture_text_;
    SecondScreen* second_screen_ = nullptr;
    bool second_screen_first_ = false;
    // Codes of failures that have no errno of their own.
    static constexpr int kInjectedFailure = -1, kNotRegular = -2;
    // Keeps the reason of a failed open (an errno or one of the codes above); gives nothing.
    std::nullptr_t Failed(int error);
    bool NextOpenFails();

    Screen screen_;
    std::unique_ptr<Storage> storage_ = std::make_unique<Storage>();
    long quiet_polls_ = 0;
    TestHooks test_hooks_;
    long bells_ = 0;
    long bytes_written_ = 0;
    std::string open_error_;
};

// A write beyond the file-size limit (ulimit -f) then fails as on a full disk (EFBIG), instead
// of ending the process by SIGXFSZ with the picture in memory lost. For the entry points, once.
void IgnoreFileSizeLimitSignal();

}  // namespace orvane
