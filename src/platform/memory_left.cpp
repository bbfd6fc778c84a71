// SPDX-License-Identifier: MIT
// The memory the process may still take, from its limits, its control group and the system's
// available memory (memory_left.h). Where a source is missing (another system, the browser) it
// sets no bound.
#include "platform/memory_left.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace orvane {

namespace {

constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Left(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

// The value of a "Name: N kB" line of a /proc file, in bytes.
bool KilobytesOf(const std::string& path, const std::string& name, std::uint64_t& bytes) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() ||
            line[name.size()] != ':')
            continue;
        std::istringstream value(line.substr(name.size() + 1));
        std::uint64_t kb = 0;
        if (!(value >> kb)) return false;
        bytes = kb * 1024;
        return true;
    }
    return false;
}

// A file holding one number ("max" for none).
bool NumberIn(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return false;
    std::istringstream number(word);
    return static_cast<bool>(number >> value);
}

// What a resource limit leaves beyond `used`.
std::uint64_t LimitLeft(int resource, std::uint64_t used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoBound;
    return Left(static_cast<std::uint64_t>(limit.rlim_cur), used);
}

// What the process's memory control group leaves (version 2, else version 1), looked for at its
// own path under the usual mount points and at their top (a group namespace shows it there).
std::uint64_t GroupLeft() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::uint64_t best = kNoBound;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::uint64_t limit = 0, used = 0;
        for (const std::string& base : {path, std::string("/")}) {
            if (controllers.empty()) {
                for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                    const std::string dir = mount + base;
                    if (NumberIn(dir + "/memory.max", limit) &&
                        NumberIn(dir + "/memory.current", used))
                        best = std::min(best, Left(limit, used));
                }
            } else if (controllers == "memory") {
                const std::string dir = "/sys/fs/cgroup/memory" + base;
                if (NumberIn(dir + "/memory.limit_in_bytes", limit) &&
                    NumberIn(dir + "/memory.usage_in_bytes", used))
                    best = std::min(best, Left(limit, used));
            }
        }
    }
    return best;
}

}  // namespace

std::uint64_t MemoryLeft() {
    std::uint64_t left = kNoBound;
    std::uint64_t size = 0, data = 0;
    if (KilobytesOf("/proc/self/status", "VmSize", size)) left = LimitLeft(RLIMIT_AS, size);
    if (KilobytesOf("/proc/self/status", "VmData", data))
        left = std::min(left, LimitLeft(RLIMIT_DATA, data));
    std::uint64_t available = 0, swap = 0;
    if (KilobytesOf("/proc/meminfo", "MemAvailable", available)) {
        KilobytesOf("/proc/meminfo", "SwapFree", swap);
        left = std::min(left, available + swap);
    }
    return std::min(left, GroupLeft());
}

}  // namespace orvane
