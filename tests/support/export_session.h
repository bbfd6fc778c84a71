// SPDX-License-Identifier: MIT
// An in-process program ready for an EPSF export: headless platform with a key script, a fixed
// clock, a picture put straight into the parameter block and the iteration buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/epsf_reference.h"

namespace orvane::test {

// The clock of every session, and how the files print it.
inline constexpr LocalTime kExportClock = {2031, 3, 7, 9, 5, 4};
inline constexpr const char* kExportDate = "03/07/31";
inline constexpr const char* kExportTime = "09:05:04";

struct TestPicture {
    int PIXS = 120;
    unsigned ITER = 150;
    int CMOD = 16;
    int COMP = 4;
    int SET = 0, CALC = 0;
    float ULCX = -2.0f, ULCY = 2.0f, SQSW = 4.0f;
    float CONX = -1.3f, CONY = 0.0f;
    long filled = -1;   // samples calculated, the rest 0; -1: all of them
    unsigned seed = 1;  // of the pseudo-random counts 0 .. ITER
};

class ExportSession {
  public:
    explicit ExportSession(const std::string& keys, FaultPlan faults = {});

    // Parameters as alter mode leaves them (window derived), buffer filled with counts.
    void SetPicture(const TestPicture& picture);
    // Runs the export; true when it returned, false when it waited for a key past the script.
    bool Run(bool colour);

    // Text on panel line `line` from column 3, `len` characters.
    std::string Line(int line, int len = 17);
    int LineColour(int line, int col = 3);
    long bells() const { return platform.bells(); }

    // What the reference makes of the current program state.
    EpsfReferenceInput Reference(bool colour, bool inverse, const std::string& title) const;

    HeadlessPlatform platform;
    Program p;
};

// Pseudo-random counts 0 .. iter, with iter (the set) and 0 frequent.
std::vector<std::uint8_t> TestCounts(std::size_t n, unsigned iter, unsigned seed);

}  // namespace orvane::test
