// Reading and writing window.conf.
#include "platform/sdl/window_conf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/sdl/user_dirs.h"

namespace orvane {

namespace {

constexpr std::size_t kLimit = 4096;  // the window writes some fifty bytes
constexpr int kMinWidth = 640, kMinHeight = 480, kMaxSide = 32768;

bool ParseInt(std::string_view text, int lo, int hi, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

}  // namespace

std::string WindowConfPath() {
    const std::string config = ConfigHome();
    return config.empty() ? "" : config + "/orvane/window.conf";
}

std::optional<WindowConf> ParseWindowConf(std::string_view text) {
    if (text.size() > kLimit) return std::nullopt;
    WindowConf conf;
    bool width = false, height = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? "" : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        int number = 0;
        if (key == "width" && !width && ParseInt(value, kMinWidth, kMaxSide, number)) {
            conf.width = number, width = true;
        } else if (key == "height" && !height && ParseInt(value, kMinHeight, kMaxSide, number)) {
            conf.height = number, height = true;
        } else if (key == "fullscreen" && ParseInt(value, 0, 1, number)) {
            conf.fullscreen = number == 1;
        } else {
            return std::nullopt;
        }
    }
    if (width != height) return std::nullopt;  // a size is both or neither
    return conf;
}

std::string FormatWindowConf(const WindowConf& conf) {
    std::string text = "# Orvane's window, written when it closes\n";
    if (conf.width > 0 && conf.height > 0) {
        text += "width=" + std::to_string(conf.width) + "\n";
        text += "height=" + std::to_string(conf.height) + "\n";
    }
    text += std::string("fullscreen=") + (conf.fullscreen ? "1" : "0") + "\n";
    return text;
}

std::optional<WindowConf> ReadWindowConf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Non-blocking, so that a FIFO put there cannot hold the start-up; only a regular file is
    // read at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char chunk[1024];
    while (ok && text.size() <= kLimit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return ParseWindowConf(text);
}

bool WriteWindowConf(const std::string& path, const WindowConf& conf, std::string& error) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) {
        error = "no configuration directory (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    if (!MakeDirectories(path.substr(0, slash), error)) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = FormatWindowConf(conf);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int saved = errno;
    if (::close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        error = path + ": " + std::strerror(saved);
    }
    return ok;
}

}  // namespace orvane
