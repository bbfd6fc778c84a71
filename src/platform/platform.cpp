// SPDX-License-Identifier: MIT
// The services every backend shares: memory, files (POSIX), environment and clock, and the fault
// injection that makes a chosen allocation or open fail and writes meet a full disk.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <thread>

#include "platform/memory_left.h"
#include "platform/memory_reserve.h"

namespace orvane {

// A file on the host's disk, written through stdio's buffer so that large exports cost few
// system calls. Writes ask the platform first how much the (possibly fake-full) disk takes.
class PosixFile final : public File {
  public:
    // `unnamed_dir` is the directory of a file made without a name (O_TMPFILE), else empty.
    PosixFile(Platform& platform, std::FILE* f, std::string unnamed_dir = {})
        : platform_(platform), f_(f), unnamed_dir_(std::move(unnamed_dir)) {}
    ~PosixFile() override { Close(); }

    std::size_t Read(std::uint8_t* data, std::size_t n) override {
        return f_ ? std::fread(data, 1, n, f_) : 0;
    }

    bool Write(const std::uint8_t* data, std::size_t n) override {
        if (!f_ || failed_) return false;
        std::size_t allowed = platform_.WriteAllowance(n);
        if (allowed > 0 && std::fwrite(data, 1, allowed, f_) != allowed) failed_ = true;
        if (allowed < n) failed_ = true;
        return !failed_;
    }

    bool Flush() override {
        if (!f_) return false;
        if (std::fflush(f_) != 0) failed_ = true;
        return !failed_;
    }

    bool Close() override {
        if (!f_) return closed_ok_;
        bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
        ok = (std::fclose(f_) == 0) && ok && !failed_;
        f_ = nullptr;
        closed_ok_ = ok;
        return ok;
    }

    long Size() override {
        if (!f_) return -1;
        struct stat st;
        if (fstat(fileno(f_), &st) != 0) return -1;
        return static_cast<long>(st.st_size);
    }

    bool Sync() override {
        if (!Flush()) return false;
        if (::fsync(fileno(f_)) != 0) failed_ = true;
        return !failed_;
    }

    bool Rewind() override {
        if (!Flush()) return false;
        return std::fseek(f_, 0, SEEK_SET) == 0;
    }

    bool GiveName(std::string& pattern) override {
        if (!f_) return false;
        if (unnamed_dir_.empty()) return true;
        const std::string proc = "/proc/self/fd/" + std::to_string(fileno(f_));
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        const std::size_t at = pattern.size() - 6;
        for (int attempt = 0; attempt < 100; ++attempt) {
            for (std::size_t i = 0; i < 6; ++i) pattern[at + i] = kLetters[random() % 62];
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                unnamed_dir_.clear();
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    bool Named() const override { return unnamed_dir_.empty(); }

  private:
    Platform& platform_;
    std::FILE* f_;
    std::string unnamed_dir_;
    bool failed_ = false;
    bool closed_ok_ = false;
};

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are named ".orvane-tmp-NAME-XXXXXX": NAME is the start of the target's name
// (at most kTempNameBytes bytes, never cut inside a UTF-8 character), XXXXXX six letters or
// digits. The name stays short whatever the target's length, and no file of the user's has it
// by accident.
constexpr std::string_view kTempPrefix = ".orvane-tmp-";
constexpr std::size_t kTempNameBytes = 32;

std::string TemporaryName(const std::string& base) {
    auto continues_a_character = [&](std::size_t at) {
        return at < base.size() && (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80;
    };
    std::size_t keep = std::min(base.size(), kTempNameBytes);
    while (keep > 0 && continues_a_character(keep)) --keep;
    return std::string(kTempPrefix) + base.substr(0, keep) + "-XXXXXX";
}

bool IsTemporaryName(const std::string& name) {
    if (name.size() < kTempPrefix.size() + 7) return false;
    if (name.compare(0, kTempPrefix.size(), kTempPrefix) != 0) return false;
    const std::size_t letters = name.size() - 6;
    return name[letters - 1] == '-' &&
           std::all_of(name.begin() + static_cast<long>(letters), name.end(),
                       [](unsigned char ch) { return std::isalnum(ch) != 0; });
}

// Removes what killed runs of ours left in `dir`: regular files with a temporary name, owned by
// us and not changed for a minute. A younger one may belong to a save of another copy that is
// running now.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name)) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < 60) continue;
        ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

}  // namespace

Platform::Platform(FaultPlan faults) : test_hooks_(*this, std::move(faults)) {}
Platform::~Platform() = default;

void Platform::ExitProgram(int code) {
    throw ProgramExit{code};
}

std::optional<std::string> Platform::GetEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

LocalTime Platform::Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<Block> Platform::Allocate(std::size_t n) {
    RenewMemoryReserve();
    ++test_hooks_.alloc_attempts_;
    if (test_hooks_.faults_.fail_alloc.count(test_hooks_.alloc_attempts_)) return std::nullopt;
    try {
        return Block(n, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool Platform::MayTake(std::size_t n) {
    ++test_hooks_.alloc_attempts_;
    if (test_hooks_.faults_.fail_alloc.count(test_hooks_.alloc_attempts_)) return false;
    return n <= MemoryLeft();
}

std::nullptr_t Platform::Failed(int error) {
    if (error == kInjectedFailure) {
        open_error_ = "failed on purpose (--fail-open)";
    } else if (error == kNotRegular) {
        open_error_ = "not a regular file";
    } else {
        open_error_ = std::strerror(error);
    }
    return nullptr;
}

bool Platform::NextOpenFails() {
    ++test_hooks_.open_attempts_;
    return test_hooks_.faults_.fail_open.count(test_hooks_.open_attempts_) > 0;
}

std::size_t Platform::WriteAllowance(std::size_t n) {
    if (test_hooks_.faults_.disk_full_after < 0) {
        bytes_written_ += static_cast<long>(n);
        return n;
    }
    long room = test_hooks_.faults_.disk_full_after - bytes_written_;
    if (room <= 0) return 0;
    std::size_t allowed = static_cast<std::size_t>(room) < n ? static_cast<std::size_t>(room) : n;
    bytes_written_ += static_cast<long>(allowed);
    return allowed;
}

bool Platform::Exists(const std::string& path) {
    storage_->BeforeLook(path, true);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::unique_ptr<File> Platform::CreateExclusive(const std::string& path) {
    if (NextOpenFails()) return Failed(kInjectedFailure);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Failed(errno);
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) {
        const int e = errno;
        ::close(fd);
        return Failed(e);
    }
    return std::make_unique<PosixFile>(*this, f);
}

bool Platform::ReopenForReading(File& file) {
    if (NextOpenFails()) {
        Failed(kInjectedFailure);
        return false;
    }
    if (file.Rewind()) return true;
    open_error_ = "the file could not be read back";
    return false;
}

std::unique_ptr<File> Platform::CreateTemporary(const std::string& target, std::string& temp_path,
                                                std::string& replaced) {
    if (NextOpenFails()) return Failed(kInjectedFailure);
    // A symbolic link is written through: the file it leads to is the one replaced.
    std::string path = target;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(target.c_str(), resolved)) return Failed(errno);
        path = resolved;
    }
    // What is there must be a regular file that we may write, as an ordinary create would need.
    mode_t mode;
    gid_t group = static_cast<gid_t>(-1);
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Failed(EISDIR);
        if (!S_ISREG(st.st_mode)) return Failed(kNotRegular);
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return Failed(errno);
        mode = st.st_mode & 07777;
        group = st.st_gid;
    } else if (errno != ENOENT) {
        // A name the folder cannot take (too long, say): the temporary file, named shorter,
        // would be written whole before the rename failed on it.
        return Failed(errno);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::string dir = DirectoryOf(path);
    RemoveStaleTemporaries(dir);
    std::string pattern =
        (path.find('/') == std::string::npos ? "" : dir + "/") + TemporaryName(BaseName(path));
    std::string unnamed_dir;
    // Open for reading too, for a caller that reads back what it wrote (ReplacingFile::TakeFile).
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        unnamed_dir = dir;
    } else {
        // A file system without unnamed files: the temporary file is named at once.
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return Failed(errno);
    }
    ::fchmod(fd, mode);
    // The group is kept where we may; a file we could not give it keeps ours.
    if (group != static_cast<gid_t>(-1) && ::fchown(fd, static_cast<uid_t>(-1), group) == 0)
        ::fchmod(fd, mode);
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) {
        const int e = errno;
        ::close(fd);
        if (unnamed_dir.empty()) ::unlink(pattern.c_str());
        return Failed(e);
    }
    temp_path = pattern;
    replaced = path;
    return std::make_unique<PosixFile>(*this, f, unnamed_dir);
}

std::unique_ptr<File> Platform::OpenRead(const std::string& path) {
    storage_->BeforeLook(path, true);
    if (NextOpenFails()) return Failed(kInjectedFailure);
    // Never waiting: a FIFO would block an ordinary open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
        ::close(fd);
        return Failed(e);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int e = errno;
        ::close(fd);
        return Failed(e);
    }
    return std::make_unique<PosixFile>(*this, f);
}

bool Platform::Delete(const std::string& path) {
    const bool stored_gone = storage_->BeforeDelete(path);
    return ::unlink(path.c_str()) == 0 && stored_gone;
}

bool Platform::Rename(const std::string& from, const std::string& to) {
    return storage_->BeforeRename(from, to) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool Platform::SyncDirectoryOf(const std::string& path) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void IgnoreFileSizeLimitSignal() {
#ifdef SIGXFSZ
    ::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool Platform::MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        struct stat st;
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::vector<std::string> Platform::ListDirectory(const std::string& path) {
    storage_->BeforeLook(path, false);
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace orvane
