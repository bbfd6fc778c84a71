// SPDX-License-Identifier: MIT
// Alter mode: mark an item with up and down, change it with left and right, leave with Return.
#pragma once

#include "core/program.h"

namespace orvane {

void AlterMode(Program& p);

}  // namespace orvane
