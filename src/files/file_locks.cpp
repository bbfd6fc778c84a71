// SPDX-License-Identifier: MIT
// The lock files of the fixed files.
#include "files/file_locks.h"

#include <memory>
#include <optional>
#include <string>

#include "files/dos_path.h"

namespace orvane {

namespace {
// Without a drive folder no copy of the program can write the fixed file: there is nothing to
// guard, and the operation meets its own open failure when it comes to create the file.
struct NothingToGuard final : FileLock {};
}  // namespace

LockAttempt LockFixedFile(Platform& platform, std::string_view dos_name) {
    const std::optional<std::string> folder_path = DriveDirectory(platform, dos_name.at(0));
    if (!folder_path) return {std::make_unique<NothingToGuard>(), false, {}};
    const std::string& drive = *folder_path;
    const std::size_t slash = drive.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : drive.substr(0, slash);
    const std::string folder = slash == std::string::npos ? drive : drive.substr(slash + 1);
    const std::string name(dos_name.substr(3));
    return platform.TryLock(parent + "/." + folder + "." + name + ".lock");
}

}  // namespace orvane
