// SPDX-License-Identifier: MIT
// Test support for runs of the real binary that share a drive folder.
#include "support/copies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace orvane::test {

// Drives the binary on threads and through small shell scripts, and compares what two runs end
// with. Test and runs signal each other through files: WaitForFile sees a marker appear, and a
// waiting shell ends once its leave file exists. A BackgroundRun starts when it is constructed and
// gives its result through Join, which ExpectSamePicture can then hold against a reference run.
std::string DriveC(const std::string& dir) {
    return dir + "/data/orvane/drive_c";
}

bool WaitForFile(const std::string& path) {
    return WaitUntil([&] { return FileExists(path); });
}

std::vector<std::string> PauseAt(const std::string& point, const std::string& file) {
    return {"--pause-at", point, "--pause-file", file};
}

// The thread starts in the initialiser list. result_ is declared before thread_, so it already
// exists when the lambda assigns to it.
BackgroundRun::BackgroundRun(std::string keys, std::vector<std::string> extra, std::string dir,
                             std::vector<std::string> env)
    : thread_([this, keys, extra, dir, env] { result_ = RunHeadless(keys, extra, dir, env); }) {}

BackgroundRun::~BackgroundRun() {
    if (thread_.joinable()) thread_.join();
}

// The thread writes result_, so it may be read only after the join. Call this once: joining again
// throws std::system_error.
HeadlessResult BackgroundRun::Join() {
    thread_.join();
    return result_;
}

std::string WriteShell(const std::string& dir, const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before it is made executable.
    std::ofstream(path) << "#!/bin/sh\ntouch \"" << dir << "/" << name << ".ran\"\n"
                        << body << "\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

std::string WriteWaitingShell(const std::string& dir) {
    return WriteShell(dir, "waiting_shell",
                      "touch \"" + dir + "/in_shell\"\nwhile [ ! -e \"" + dir +
                          "/leave_shell\" ]; do sleep 0.02; done");
}

std::vector<std::uint8_t> ImageArea(const HeadlessResult& r) {
    std::vector<std::uint8_t> area;
    for (int y = 5; y < 480; ++y) {
        for (int x = 162; x < 640; ++x) area.push_back(r.Pixel(x, y));
    }
    return area;
}

void ExpectSamePicture(const HeadlessResult& r, const HeadlessResult& ref) {
    EXPECT_TRUE(ImageArea(r) == ImageArea(ref)) << "pictures differ";
    ASSERT_TRUE(r.iter_held);
    EXPECT_TRUE(r.iter == ref.iter) << "iteration buffers differ";
    for (const auto& [name, value] : ref.state) {
        // rfind with position 0 matches only at the start, so this skips names that begin with
        // cursor_.
        if (name == "bells" || name == "write_pos" || name.rfind("cursor_", 0) == 0) continue;
        const auto it = r.state.find(name);
        EXPECT_TRUE(it != r.state.end() && it->second == value) << name << " should be " << value;
    }
}

}  // namespace orvane::test
