// SPDX-License-Identifier: MIT
// The shell escape: park the picture in a snapshot, run the user's shell, come back to it.
#pragma once

#include "core/program.h"

namespace orvane {

void ShellEscape(Program& p);

}  // namespace orvane
