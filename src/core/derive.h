// SPDX-License-Identifier: MIT
// The rules that keep the coupled window values consistent, and the reset to defaults.
#pragma once

#include "core/program.h"

namespace orvane {

// Once at start-up: INFL, INFX, two_fix, comp_fix and MAGN from SQSW, PIXS and COMP.
void InitDerived(Program& p);
// After an edit: the magnification limit, LRCY, LRCX, INFL, INFX and the switch to floating
// point when INFX becomes 0.
void DeriveWindow(Program& p);
// The start-up values of every user parameter, MAGN, INFL and INFX; marks the setup altered.
void ResetParams(Program& p);

// The steps DeriveWindow is made of; the zoom uses them in its own order.
// Above MAGN 1000: MAGN 999.999 and SQSW the smallest side. True when it applied.
bool LimitMagnification(Params& a);
// LRCY and LRCX from the upper-left corner and SQSW.
void DeriveLowerRight(Params& a);
// INFL from SQSW and PIXS, INFX from INFL, and the switch to floating point when INFX is 0.
void DeriveIncrements(Params& a);
// The same with `samples` per side in place of PIXS, which is 16 bits: for pictures rendered
// larger than the program's own (PIXS is left alone).
void DeriveIncrements(Params& a, int samples);

// INFL x 2^fix_bits truncated toward zero.
std::int32_t FixedIncrement(const Params& params);

}  // namespace orvane
