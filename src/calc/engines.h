// SPDX-License-Identifier: MIT
// The four escape-time engines. Each continues from the resume fields of CalcState, writes every
// count into IterBuffer and draws it, polls the keyboard after every sample, and returns when
// the image is complete (calc_done = 1) or a key is pending (the key is not read).
#pragma once

#include "core/program.h"

namespace orvane {

// The engines the program runs: the counts are computed ahead by every core in vector lanes,
// bit for bit those of the straightforward engines, and committed in scan order.
void CalcMandelbrotFloat(Program& p);
void CalcMandelbrotFixed(Program& p);
void CalcJuliaFloat(Program& p);
void CalcJuliaFixed(Program& p);

// The straightforward engines: one sample at a time on the calling thread. They define what the
// engines above compute, for the tests and the benchmark baseline.
void StraightMandelbrotFloat(Program& p);
void StraightMandelbrotFixed(Program& p);
void StraightJuliaFloat(Program& p);
void StraightJuliaFixed(Program& p);

// Starts the threads of the calculation ahead, so that they are up by the first picture; the
// first engine call starts them otherwise. Nothing happens when they cannot be had.
void PrepareEngines(Program& p);

// The engine that SET and CALC select; none for other values.
void RunSelectedEngine(Program& p);

}  // namespace orvane
