// SPDX-License-Identifier: MIT
// The zoom: a square outline moved over the picture becomes the new window on Return.
#pragma once

#include "core/program.h"

namespace orvane {

void ZoomMenu(Program& p);

}  // namespace orvane
