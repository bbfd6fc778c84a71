// SPDX-License-Identifier: MIT
// Where the drive folders go when the environment names no home: the binary run with HOME and
// XDG_DATA_HOME unset, in a user and mount namespace of its own whose /etc/passwd is a file of
// the test's, so that the user database's answer is the test's and the real home is never
// touched. With a home folder in the database the drives are made there; with none every use of
// a drive takes its open failure path, with one line on the error output, and nothing is
// written anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnshare = "/usr/bin/unshare";

// Runs the binary headless with `keys` in `dir`, HOME and XDG_DATA_HOME unset, the user database
// being the one line `passwd_line` for the user the program runs as (root of its namespace).
// The screen's text rows end up in `dir`/text.txt.
ProcessResult RunWithoutHome(const TempDir& dir, const std::string& passwd_line,
                             const std::string& keys) {
    WriteFileBytes(dir / "passwd",
                   std::vector<std::uint8_t>(passwd_line.begin(), passwd_line.end()));
    return RunProcess(kUnshare,
                      {"--user", "--map-root-user", "--mount", "/bin/sh", "-c",
                       "mount --bind \"$1\" /etc/passwd && exec env -u HOME -u XDG_DATA_HOME "
                       "\"$2\" --headless --keys \"$3\" --text text.txt",
                       "sh", dir / "passwd", ORVANE_BINARY, keys},
                      dir.path());
}

// Text row `row` (1-based), UTF-8.
std::string TextRow(const TempDir& dir, int row) {
    std::istringstream text(ReadFileText(dir / "text.txt"));
    std::string line;
    for (int r = 1; r <= row && std::getline(text, line); ++r) {
    }
    return line;
}

// Every path below `dir`, relative to it, sorted.
std::vector<std::string> Tree(const TempDir& dir) {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        paths.push_back(fs::relative(e.path(), dir.path()).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class HomeFolderE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<std::string> probe = {"--user",  "--map-root-user",
                                                "--mount", "/bin/sh",
                                                "-c",      "mount --bind /etc/passwd /etc/passwd"};
        if (RunProcess(kUnshare, probe).exit_code != 0) {
            GTEST_SKIP() << "no user and mount namespaces here: the user database cannot be "
                            "replaced";
        }
    }
    TempDir dir;
};

TEST_F(HomeFolderE2E, DrivesGoToTheHomeFolderOfTheUserDatabase) {
    const std::string home = dir / "home";
    fs::create_directory(home);
    const ProcessResult r =
        RunWithoutHome(dir, "root:x:0:0:root:" + home + ":/bin/sh\n", "msmc:\\pic.orv<ret>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(TextRow(dir, 18).find(" And Saved OK!!!"), std::string::npos) << TextRow(dir, 18);
    EXPECT_TRUE(FileExists(home + "/.local/share/orvane/drive_c/pic.orv"));
    EXPECT_FALSE(fs::exists(dir / ".local"));  // the current folder is left alone
    EXPECT_EQ(r.err, "");
}

TEST_F(HomeFolderE2E, WithoutAHomeFolderEveryUseOfADriveIsRefused) {
    struct {
        const char* what;
        std::string keys;
        int row;
        std::string message;
    } cases[] = {
        {"save on drive C", "msmc:\\pic.orv<ret>", 16, "FileOpenError!"},
        // The spill file is on drive C whatever the name.
        {"save in the current folder", "msmpic.orv<ret>", 16, "FileOpenError!"},
        {"load", "mlmc:\\pic.orv<ret>", 16, "FileOpenError!"},
        {"EPSF export", "msbnc:\\pic.eps<ret>", 16, "FileOpenError!"},
        // Its spill file and its snapshot are on drive C; no shell is started.
        {"shell escape", "mdd", 16, "FileOpenError!"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir run;
        const ProcessResult r = RunWithoutHome(run, "root:x:0:0:root::/bin/sh\n", k.keys);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(TextRow(run, k.row).find(k.message), std::string::npos) << TextRow(run, k.row);
        EXPECT_EQ(r.err,
                  "orvane: drive C: is not available: HOME and XDG_DATA_HOME are not set and the "
                  "user database names no home folder\n");
        // Nothing but the test's own files: no drive folder, no temporary file, no picture.
        EXPECT_EQ(Tree(run), (std::vector<std::string>{"passwd", "text.txt"}));
    }
}

}  // namespace
}  // namespace orvane::test
