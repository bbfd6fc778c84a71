// SPDX-License-Identifier: MIT
// Opening an image file the program was given at start (`orvane FILE`, or a file dropped on the
// browser's page): read whole and checked before the program starts, so that a file that cannot
// be opened or is not an image file is reported before anything shows; then, after the start-up,
// loaded as the load menu loads it (a partial picture resumes), without the menu's panels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"

namespace orvane {

// Reads the image file at host path `path` into `bytes` and checks it against the screen.
// Empty when it can be loaded; otherwise why not: "cannot open", or the loader's reason.
std::string ReadImageToOpen(Platform& platform, const std::string& path,
                            std::vector<std::uint8_t>& bytes);

// After the start-up: loads the bytes ReadImageToOpen accepted (nothing when they are empty).
void OpenCheckedImage(Program& p, const std::vector<std::uint8_t>& bytes);

}  // namespace orvane
