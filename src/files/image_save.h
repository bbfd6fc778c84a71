// SPDX-License-Identifier: MIT
// Saving the image file: parameters, calculation state, screen copy and the calculated rows.
#pragma once

#include "core/program.h"

namespace orvane {

void SaveImageFile(Program& p);

}  // namespace orvane
