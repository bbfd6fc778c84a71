// SPDX-License-Identifier: MIT
// Encapsulated PostScript export of the picture, in grey levels or in colour.
#pragma once

#include "core/program.h"

namespace orvane {

void ExportGreyEpsf(Program& p);
void ExportColourEpsf(Program& p);

}  // namespace orvane
