// SPDX-License-Identifier: MIT
// The locks that make the use of the program's fixed files ("c:\IT_TMP.TMP", "c:\tmp.orv")
// exclusive to one copy of the program while it relies on them: from before the file is written
// until it has been read back. Another copy that finds the lock taken does not wait; its
// operation takes its own failure path.
//
// The lock files live beside the drive folder (".drive_c.tmp.orv.lock" next to "drive_c"), so
// that a drive folder holds only what the user and the program's files put there; they are never
// deleted, so that every copy locks the same file.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace orvane {

// Tries the lock of the fixed file `dos_name` (a drive letter, ':', '\' and a name).
LockAttempt LockFixedFile(Platform& platform, std::string_view dos_name);

}  // namespace orvane
