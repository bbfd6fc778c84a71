// SPDX-License-Identifier: MIT
// The one line on the error output that says why a file could not be opened or created: the
// panel shows only the program's own texts ("FileOpenError!"), and the user still learns what
// stood in the way (a missing folder, a directory, a FIFO, no permission, a read-only disk, a
// lock held by another copy). The line goes to standard error of the window and headless runs.
#pragma once

#include <string_view>

#include "core/program.h"

namespace orvane {

// "orvane: WHAT NAME: " and the platform's reason for the last failed open (open_error()).
void ReportOpenFailure(Program& p, std::string_view what, std::string_view name);
// The same with a reason of the caller's.
void ReportOpenFailure(Program& p, std::string_view what, std::string_view name,
                       std::string_view reason);

}  // namespace orvane
