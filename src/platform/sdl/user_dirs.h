// SPDX-License-Identifier: MIT
// Where the window keeps its files, after the XDG conventions: the configuration directory
// ($XDG_CONFIG_HOME, else ~/.config) and the pictures directory (XDG_PICTURES_DIR from
// user-dirs.dirs there, else ~/Pictures). Read from the environment and that one file only,
// both through the platform; and the small-file reader of the window's own files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvane {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; "" without either.
std::string ConfigHome(Platform& platform);

// The pictures directory: XDG_PICTURES_DIR of ConfigHome()/user-dirs.dirs where it is set,
// else $HOME/Pictures; "" without a home.
std::string PicturesDirectory(Platform& platform);

// `path` as the user knows it: the home directory written as "~".
std::string AsTheUserWritesIt(Platform& platform, const std::string& path);

// The XDG_PICTURES_DIR of a user-dirs.dirs text ("$HOME/..." or an absolute path in double
// quotes, as xdg-user-dirs writes it), with $HOME replaced by `home`; "" when it has none.
std::string PicturesDirectoryIn(std::string_view user_dirs, const std::string& home);

// The whole text of a regular file of at most `limit` bytes; nothing when it is missing,
// unreadable, larger or not a regular file (a FIFO put there never holds the reader up).
std::optional<std::string> ReadSmallFile(Platform& platform, const std::string& path,
                                         std::size_t limit);

}  // namespace orvane
