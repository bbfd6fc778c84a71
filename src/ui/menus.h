// SPDX-License-Identifier: MIT
// The options menu and its save, load and DOS sub-menus. Each reads one key, calls at most one
// operation and returns.
#pragma once

#include "core/program.h"

namespace orvane {

void OptionsMenu(Program& p);
void SaveMenu(Program& p);
void LoadMenu(Program& p);
void DosMenu(Program& p);

}  // namespace orvane
