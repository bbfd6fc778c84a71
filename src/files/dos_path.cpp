// The DOS path mapping: drive directories, separators, and case-insensitive lookup.
#include "files/dos_path.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane {

namespace {

std::string DataHome(Platform& platform) {
    if (auto xdg = platform.GetEnv("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
        return *xdg;
    }
    if (auto home = platform.GetEnv("HOME"); home && !home->empty()) return *home + "/.local/share";
    return ".local/share";
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct Split {
    std::string base;                    // host directory the name is relative to ("" = cwd)
    std::vector<std::string> components;  // the typed components, in order
};

Split SplitDosName(Platform& platform, std::string_view dos_name) {
    Split s;
    std::string_view rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        s.base = DriveDirectory(platform, rest[0]);
        rest.remove_prefix(2);
    }
    std::string part;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) s.components.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) s.components.push_back(part);
    return s;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The entry of `dir` for `name`: the exact one if it exists, else the first (in sorted order)
// that matches regardless of case, else `name` as typed.
std::string MatchEntry(Platform& platform, const std::string& dir, const std::string& name) {
    if (name == "." || name == ".." || platform.Exists(Join(dir, name))) return name;
    std::vector<std::string> entries = platform.ListDirectory(dir);
    std::sort(entries.begin(), entries.end());
    for (const auto& e : entries) {
        if (SameIgnoringCase(e, name)) return e;
    }
    return name;
}

}  // namespace

std::string DriveDirectory(Platform& platform, char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const std::string dir = DataHome(platform) + "/orvane/drive_" + lower;
    // When it cannot be created, opening files in it fails and the user sees that.
    platform.MakeDirectories(dir);
    return dir;
}

std::string HostPath(Platform& platform, std::string_view dos_name) {
    Split s = SplitDosName(platform, dos_name);
    std::string path = s.base;
    for (const std::string& name : s.components) path = Join(path, MatchEntry(platform, path, name));
    return path.empty() ? "." : path;
}

bool DosFileExists(Platform& platform, std::string_view dos_name) {
    return platform.Exists(HostPath(platform, dos_name));
}

}  // namespace orvane
