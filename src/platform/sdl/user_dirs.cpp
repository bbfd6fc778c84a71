// Finding the configuration and pictures directories.
#include "platform/sdl/user_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : "";
}

// At most this much of user-dirs.dirs is read: it is a few lines.
constexpr std::size_t kUserDirsLimit = 64 * 1024;

std::string ReadSmallFile(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char chunk[4096];
        ssize_t n;
        while (text.size() < limit && (n = ::read(fd, chunk, sizeof chunk)) > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text.size() <= limit ? text : std::string();
}

}  // namespace

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return config;
    const std::string home = Home();
    return home.empty() ? "" : home + "/.config";
}

std::string PicturesDirectoryIn(std::string_view user_dirs, const std::string& home) {
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    std::string found;
    while (!user_dirs.empty()) {
        const std::size_t end = user_dirs.find('\n');
        std::string_view line = user_dirs.substr(0, end);
        user_dirs = end == std::string_view::npos ? "" : user_dirs.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        const std::size_t close = line.find('"');
        if (close == std::string_view::npos) continue;
        std::string_view value = line.substr(0, close);
        if (value.find('\\') != std::string_view::npos) continue;  // escapes: not ours to guess
        if (value == "$HOME" || value.substr(0, 6) == "$HOME/") {
            if (home.empty()) continue;
            found = home + std::string(value.substr(5));
        } else if (!value.empty() && value.front() == '/') {
            found = std::string(value);
        }
        // The last setting counts, as when the shell reads the file.
    }
    // A pictures directory "$HOME/" alone means the home itself, as xdg-user-dirs has it.
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    return found;
}

std::string PicturesDirectory() {
    const std::string home = Home();
    const std::string config = ConfigHome();
    if (!config.empty()) {
        const std::string set =
            PicturesDirectoryIn(ReadSmallFile(config + "/user-dirs.dirs", kUserDirsLimit), home);
        if (!set.empty()) return set;
    }
    return home.empty() ? "" : home + "/Pictures";
}

bool MakeDirectories(const std::string& path, std::string& error) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = prefix + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": not a directory";
        return false;
    }
    return true;
}

}  // namespace orvane
