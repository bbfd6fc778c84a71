// DOS file names as the user types them, mapped onto the host's file system. Backslashes
// become slashes; a name without a drive letter is relative to the current directory (a
// leading backslash too: the current directory stands for the current drive); a drive letter
// X: maps to $XDG_DATA_HOME/orvane/drive_x (default ~/.local/share/orvane/drive_x), created on
// first use with mode 0700. As on DOS, names match regardless of case: when a file is opened
// for reading or tested for existence and no name matches exactly, the entry of that
// directory that matches case-insensitively is used. New files get the name as typed.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvane {

// The host directory of drive `letter` (any case), created (mode 0700) when missing.
std::string DriveDirectory(Platform& platform, char letter);

// The host path for `dos_name`: each name matched case-insensitively where no exact match
// exists (so an existing file is found, and replaced, whatever case was typed), otherwise as
// typed. The drive directory is created when the name has a drive letter.
std::string HostPath(Platform& platform, std::string_view dos_name);

// True when a file of that DOS name exists (case-insensitively).
bool DosFileExists(Platform& platform, std::string_view dos_name);

}  // namespace orvane
