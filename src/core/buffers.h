// SPDX-License-Identifier: MIT
// The iteration buffer and the row buffer: allocation for the current PIXS, with the
// out-of-memory panel, and their release.
#pragma once

#include "core/program.h"

namespace orvane {

// True when both buffers are held and the calculation state fits the parameters; false after
// an allocation failure, whose panel has then been shown and acknowledged.
bool EnsureBuffers(Program& p);
// Releases whichever of the two buffers is held and marks both absent.
void ReleaseBuffers(Program& p);

}  // namespace orvane
