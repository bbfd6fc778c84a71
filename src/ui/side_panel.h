// SPDX-License-Identifier: MIT
// The side panel: every parameter with its value, the key legend and the title.
#pragma once

#include "core/program.h"

namespace orvane {

void DrawSidePanel(Program& p);

}  // namespace orvane
