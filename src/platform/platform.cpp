// The services every backend shares: memory, files (POSIX), environment and clock, and the fault
// injection that makes a chosen allocation or open fail and writes meet a full disk.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace orvane {

// A file on the host's disk, written through stdio's buffer so that large exports cost few
// system calls. Writes ask the platform first how much the (possibly fake-full) disk takes.
class PosixFile final : public File {
public:
    PosixFile(Platform& platform, std::FILE* f) : platform_(platform), f_(f) {}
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

private:
    Platform& platform_;
    std::FILE* f_;
    bool failed_ = false;
    bool closed_ok_ = false;
};

Platform::Platform(FaultPlan faults) : faults_(std::move(faults)) {}
Platform::~Platform() = default;

void Platform::ExitProgram(int code) { throw ProgramExit{code}; }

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
    ++alloc_attempts_;
    if (faults_.fail_alloc.count(alloc_attempts_)) return std::nullopt;
    try {
        return Block(n, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool Platform::NextOpenFails() {
    ++open_attempts_;
    return faults_.fail_open.count(open_attempts_) > 0;
}

std::size_t Platform::WriteAllowance(std::size_t n) {
    if (faults_.disk_full_after < 0) {
        bytes_written_ += static_cast<long>(n);
        return n;
    }
    long room = faults_.disk_full_after - bytes_written_;
    if (room <= 0) return 0;
    std::size_t allowed = static_cast<std::size_t>(room) < n ? static_cast<std::size_t>(room) : n;
    bytes_written_ += static_cast<long>(allowed);
    return allowed;
}

bool Platform::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::unique_ptr<File> Platform::Create(const std::string& path) {
    if (NextOpenFails()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    return std::make_unique<PosixFile>(*this, f);
}

std::unique_ptr<File> Platform::CreateExclusive(const std::string& path) {
    if (NextOpenFails()) return nullptr;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(*this, f);
}

std::unique_ptr<File> Platform::CreateTemporary(const std::string& target,
                                               std::string& temp_path) {
    if (NextOpenFails()) return nullptr;
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + "." + base + ".XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The finished file gets the permissions an ordinary create would give it.
    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return nullptr;
    }
    temp_path = pattern;
    return std::make_unique<PosixFile>(*this, f);
}

std::unique_ptr<File> Platform::OpenRead(const std::string& path) {
    if (NextOpenFails()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return std::make_unique<PosixFile>(*this, f);
}

bool Platform::Delete(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool Platform::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool Platform::MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        struct stat st;
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::vector<std::string> Platform::ListDirectory(const std::string& path) {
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
