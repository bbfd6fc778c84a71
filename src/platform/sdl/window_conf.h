// The window's size and fullscreen state, kept between runs in
// $XDG_CONFIG_HOME/orvane/window.conf: a few key=value lines the window writes when it closes.
// The file is read with care: anything unexpected in it (an unknown key, a value out of range,
// a file too large or not a regular file) makes it ignored as a whole, never a reason not to
// start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct WindowConf {
    int width = 0, height = 0;  // the window's size when not fullscreen
    bool fullscreen = false;
    bool operator==(const WindowConf&) const = default;
};

// ConfigHome()/orvane/window.conf; "" without a home.
std::string WindowConfPath();

// The settings of a window.conf text; nothing when it holds anything unexpected.
std::optional<WindowConf> ParseWindowConf(std::string_view text);
std::string FormatWindowConf(const WindowConf& conf);

// Nothing when the file is missing, unreadable or not what the window writes.
std::optional<WindowConf> ReadWindowConf(const std::string& path);
// Writes through a temporary file and a rename; false (with `error`) when it cannot.
bool WriteWindowConf(const std::string& path, const WindowConf& conf, std::string& error);

}  // namespace orvane
