// Where the window keeps its files, after the XDG conventions: the configuration directory
// ($XDG_CONFIG_HOME, else ~/.config) and the pictures directory (XDG_PICTURES_DIR from
// user-dirs.dirs there, else ~/Pictures). Read from the environment and that one file only.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; "" without either.
std::string ConfigHome();

// The pictures directory: XDG_PICTURES_DIR of ConfigHome()/user-dirs.dirs where it is set,
// else $HOME/Pictures; "" without a home.
std::string PicturesDirectory();

// The XDG_PICTURES_DIR of a user-dirs.dirs text ("$HOME/..." or an absolute path in double
// quotes, as xdg-user-dirs writes it), with $HOME replaced by `home`; "" when it has none.
std::string PicturesDirectoryIn(std::string_view user_dirs, const std::string& home);

// Creates `path` and its missing parents with mode 0700; false (with `error`) when it fails.
bool MakeDirectories(const std::string& path, std::string& error);

}  // namespace orvane
