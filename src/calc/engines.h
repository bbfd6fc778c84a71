// The four escape-time engines. Each continues from the resume fields of CalcState, writes every
// count into IterBuffer and draws it, polls the keyboard after every sample, and returns when
// the image is complete (calc_done = 1) or a key is pending (the key is not read).
#pragma once

#include "core/program.h"

namespace orvane {

void CalcMandelbrotFloat(Program& p);
void CalcMandelbrotFixed(Program& p);
void CalcJuliaFloat(Program& p);
void CalcJuliaFixed(Program& p);

// The engine that SET and CALC select; none for other values.
void RunSelectedEngine(Program& p);

}  // namespace orvane
