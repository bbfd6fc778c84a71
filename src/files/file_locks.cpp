// The lock files of the fixed files.
#include "files/file_locks.h"

#include <string>

#include "files/dos_path.h"

namespace orvane {

LockAttempt LockFixedFile(Platform& platform, std::string_view dos_name) {
    const std::string drive = DriveDirectory(platform, dos_name.at(0));
    const std::size_t slash = drive.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : drive.substr(0, slash);
    const std::string folder = slash == std::string::npos ? drive : drive.substr(slash + 1);
    const std::string name(dos_name.substr(3));
    return platform.TryLock(parent + "/." + folder + "." + name + ".lock");
}

}  // namespace orvane
