// SPDX-License-Identifier: MIT
// What a headless run writes at its end besides the screen's PNG (platform/screen_png.h): the
// text cells, their colours, the program state as JSON and the iteration buffer. These are
// written by the harness and count neither as opens nor as writes for the fault options.
#pragma once

#include <string>

#include "core/program.h"

namespace orvane {

// Each returns false (and fills `error`) when the file cannot be written.
bool WriteTextDump(const Screen& screen, const std::string& path, std::string& error);
bool WriteTextColoursDump(const Screen& screen, const std::string& path, std::string& error);
bool WriteStateJson(const Program& p, const std::string& path, std::string& error);
bool WriteIterDump(const Program& p, const std::string& path, std::string& error);

// The state as one flat JSON object (the text WriteStateJson writes).
std::string StateJson(const Program& p);

}  // namespace orvane
