// SPDX-License-Identifier: MIT
// The window's size and whether it was maximised or fullscreen, kept between runs in
// $XDG_CONFIG_HOME/orvane/window.conf: a few key=value lines the window writes when it closes,
// through the platform's files (a temporary file on the disk, then renamed over the old one).
// The file is read with care: anything unexpected in it (an unknown key, a value out of range,
// a file too large or not a regular file) makes it ignored as a whole, never a reason not to
// start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvane {

struct WindowConf {
    int width = 0, height = 0;  // the window's size when neither maximised nor fullscreen
    bool fullscreen = false;
    bool maximized = false;  // the window was maximised (fullscreen or not)
    bool operator==(const WindowConf&) const = default;
};

// ConfigHome()/orvane/window.conf; "" without a home.
std::string WindowConfPath(Platform& platform);

// The settings of a window.conf text; nothing when it holds anything unexpected.
std::optional<WindowConf> ParseWindowConf(std::string_view text);
std::string FormatWindowConf(const WindowConf& conf);

// Nothing when the file is missing, unreadable or not what the window writes.
std::optional<WindowConf> ReadWindowConf(Platform& platform, const std::string& path);
// Writes through a temporary file, on the disk before it is renamed over the old one; false
// (with `error`) when it cannot, the old file then as it was.
bool WriteWindowConf(Platform& platform, const std::string& path, const WindowConf& conf,
                     std::string& error);

}  // namespace orvane
