// SPDX-License-Identifier: MIT
// In-process test support for the file operations: a started program on the headless platform
// with a computed (or partly computed) picture, a stand-in for the engines that follows their
// scan and resume rules, and a private data home for the drive directories.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/run_orvane.h"

namespace orvane::test {

// Points XDG_DATA_HOME at a fresh directory for the object's lifetime, so that drive letters
// map into it ("c:" is <path>/orvane/drive_c).
class DataHome {
  public:
    DataHome();
    ~DataHome();
    const std::string& path() const { return dir_.path(); }
    std::string Drive(char letter) const { return dir_.path() + "/orvane/drive_" + letter; }
    // Empties the drive's directory, or creates it (mode 0700, as the program would).
    void ResetDrive(char letter) const;

  private:
    TempDir dir_;
    std::string old_;
    bool had_old_ = false;
};

// The iteration count the stand-in engine gives the sample in row r, column c (both from 1).
std::uint8_t StandInCount(int r, int c, int iter);

// Calculates up to `samples` samples from the resume position exactly as the engines scan (one
// count per sample into IterBuffer, drawn as a run to its point), then stops as a key would stop
// it, or completes the picture. A negative count runs to the end; 0 does nothing.
void CalculateSamples(Program& p, long samples);

// A program on the headless platform with `keys` and `faults`: started, its buffers allocated
// (allocations 1 and 2), a new picture begun as the main loop begins one, and `samples` samples
// calculated (negative: all of them).
struct PictureProgram {
    PictureProgram(const std::string& keys, FaultPlan faults = {}, long samples = -1,
                   std::int16_t pixs = 120);
    HeadlessPlatform platform;
    Program p;
};

// Runs `operation`; true when it returned, false when it waited for a key after the script was
// used up (the run then ends as the headless program does).
bool RunUntilKeysRunOut(Program& p, const std::function<void(Program&)>& operation);

// What a test compares to tell whether a picture survived: every field of the parameter block
// and the calculation state with the buffers and flags (not the bell count), the iteration
// buffer, and the pixels of the image area.
struct PictureSnapshot {
    std::string state;
    std::vector<std::uint8_t> iter;
    bool iter_held = false;
    std::vector<std::uint8_t> image_area;
    bool operator==(const PictureSnapshot&) const = default;
};
PictureSnapshot Snapshot(const Program& p);

// The text of screen row `row` from column `col`, `len` cells (code page 437 bytes as chars).
std::string CellText(const Program& p, int row, int col, int len);
// The text of panel line `line` (row first_row + line) from column 3.
std::string PanelText(const Program& p, int line, int len);
// The names in a directory, sorted; empty when it does not exist.
std::vector<std::string> DirectoryEntries(const std::string& path);

}  // namespace orvane::test
