// SPDX-License-Identifier: MIT
// Test support: run the real binary headless and read what it left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane::test {

// A fresh directory under /tmp, removed with everything in it when the object dies.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct ProcessResult {
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out, err;
};

// The current environment with `changes` applied: "NAME=value" sets NAME, a bare "NAME" removes
// it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes);

// In a child just forked: replaces it with `binary` given `args` and the environment `envs`
// (NAME=value entries); ends the child with 127 when that fails.
[[noreturn]] void ExecChild(const std::string& binary, const std::vector<std::string>& args,
                            std::vector<std::string>& envs);

// Runs `binary` with `args` in `cwd`, feeding `input` on standard input. `env` entries change
// the current environment as MergedEnvironment does.
ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& cwd = ".", const std::string& input = "",
                         const std::vector<std::string>& env = {});

// The flat JSON object of --state, numbers only (strings and booleans are skipped).
using State = std::map<std::string, double>;
State ParseState(const std::string& json);

// An indexed PNG as its 640 x 480 colour indices.
std::vector<std::uint8_t> ReadIndexedPng(const std::string& path, int* width = nullptr,
                                         int* height = nullptr);

std::string ReadFileText(const std::string& path);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool FileExists(const std::string& path);

// How long a test waits for something that takes a moment on an idle machine (a file, a line,
// a window): far beyond it, so that a machine whose every core is busy still gets there.
inline constexpr std::chrono::seconds kPatience{120};

// Asks `done` every 20 ms until it is true (then true) or `timeout` passed (then false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

// Everything one headless run shows at its end.
struct HeadlessResult {
    ProcessResult process;
    State state;
    std::vector<std::string> text;          // 30 rows, UTF-8
    std::vector<std::string> text_colours;  // 30 rows of 80 hex digits
    std::vector<std::uint8_t> screen;       // 640 x 480 colour indices
    std::vector<std::uint8_t> iter;         // the iteration buffer, when held
    bool iter_held = false;

    // The text of row `row` (1-based), columns `col` .. col + len - 1 (1-based), as UTF-8.
    std::string TextAt(int row, int col, int len) const;
    int ColourAt(int row, int col) const;
    std::uint8_t Pixel(int x, int y) const { return screen[y * 640 + x]; }
};

// Runs `orvane --headless --keys <keys> <extra...>` in `dir` (a fresh one if empty) with every
// dump requested, and reads them all. HOME and XDG_DATA_HOME point into the directory.
HeadlessResult RunHeadless(const std::string& keys, const std::vector<std::string>& extra = {},
                           const std::string& dir = "", const std::vector<std::string>& env = {});

}  // namespace orvane::test
