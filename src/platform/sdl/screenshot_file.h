// SPDX-License-Identifier: MIT
// The window's screenshots: the 640 x 480 screen as an indexed PNG with the 16-colour palette
// (the writer of --screenshot), saved in PicturesDirectory()/Orvane/ (both made when missing,
// with the usual mode under the user's umask: pictures are to be shown) as
// orvane-YYYYMMDD-HHMMSS.png, or with -2, -3 ... added when that name is taken. The file is
// written under a temporary name and renamed into place only when complete, never over an
// existing file, so that neither a half-written screenshot nor an existing file's loss can
// result.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/screen_png.h"

namespace orvane {

// Saves the screen in `directory` (made when missing), named after the local time `when`.
// Returns true with the file's name in `name`, or false with the reason in `error`.
// The PNG carries `texts` (platform/screen_png.h).
bool SaveScreenshot(Platform& platform, const Screen& screen, const std::string& directory,
                    std::time_t when, std::string& name, std::string& error,
                    const std::vector<PngText>& texts = {});

}  // namespace orvane
