// SPDX-License-Identifier: MIT
// The help screens: one general help and one screen for each alter-mode item.
#pragma once

#include "core/program.h"

namespace orvane {

// Key H at the command wait. Sets leave_key_loop after its key.
void ShowGeneralHelp(Program& p);
// Key H in alter mode; item 0 (SET) to 17 (MENU). Redraws the side panel after its key.
void ShowItemHelp(Program& p, int item);

}  // namespace orvane
