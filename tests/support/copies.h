// SPDX-License-Identifier: MIT
// Test support for runs of the real binary that share a drive folder: two copies at once (one
// on a thread of its own, held at a pause point), shells that wait for the test, and the
// comparison of the pictures the runs end with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/run_orvane.h"

namespace orvane::test {

// Drive C of a run whose HOME (and XDG_DATA_HOME's parent) is `dir`.
std::string DriveC(const std::string& dir);

// Waits until `path` exists; false when it never does.
bool WaitForFile(const std::string& path);

// The options that hold a run at `point` until the test removes `file` (which the run creates).
std::vector<std::string> PauseAt(const std::string& point, const std::string& file);

// A headless run on its own thread, for a copy that waits while another one runs.
class BackgroundRun {
  public:
    BackgroundRun(std::string keys, std::vector<std::string> extra, std::string dir,
                  std::vector<std::string> env = {});
    ~BackgroundRun();
    HeadlessResult Join();

  private:
    HeadlessResult result_;
    std::thread thread_;
};

// A shell script `dir`/`name` that touches `name`.ran and then runs `body`.
std::string WriteShell(const std::string& dir, const std::string& name, const std::string& body);
// A shell that says it runs (`dir`/in_shell) and waits until the test lets it end
// (`dir`/leave_shell).
std::string WriteWaitingShell(const std::string& dir);

// The image area of a run's screen (right of the default panel).
std::vector<std::uint8_t> ImageArea(const HeadlessResult& r);

// The same picture and calculation: image area, iteration buffer and every state field but the
// bell count, the text cursor (the runs may end on different panels) and write_pos (a load
// points it at the start of the new buffer).
void ExpectSamePicture(const HeadlessResult& r, const HeadlessResult& ref);

// A suite whose runs are compared with the default picture, calculated once for the suite.
class PlainPictureSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { plain_ = new HeadlessResult(RunHeadless("")); }
    static void TearDownTestSuite() {
        delete plain_;
        plain_ = nullptr;
    }
    // The default picture, calculated once without any command.
    static const HeadlessResult& Plain() { return *plain_; }

  private:
    inline static HeadlessResult* plain_ = nullptr;
};

}  // namespace orvane::test
