// The 640 x 480 screen as an indexed PNG with the 16-colour palette: the headless run's
// --screenshot and the window's screenshot key write the same file. The text cursor is not in it.
#pragma once

#include <string>

#include "platform/screen.h"

namespace orvane {

// Writes the screen's pixels to `path`; false, with the reason in `error`, when the file cannot
// be created or written.
bool WriteScreenPng(const std::string& path, const Screen& screen, std::string& error);

}  // namespace orvane
