// What a headless run writes at its end: the screen as an indexed PNG, the text cells, their
// colours, the program state as JSON and the iteration buffer. These are written by the harness
// and count neither as opens nor as writes for the fault options.
#pragma once

#include <string>
#include <vector>

#include "core/program.h"
#include "platform/palette.h"  // kVgaPalette, which the screenshot uses
#include "platform/screen_png.h"

namespace orvane {

// Each returns false (and fills `error`) when the file cannot be written.
// The screenshot carries `texts` (platform/screen_png.h).
bool WriteScreenshotPng(const Screen& screen, const std::string& path,
                        const std::vector<PngText>& texts, std::string& error);
bool WriteTextDump(const Screen& screen, const std::string& path, std::string& error);
bool WriteTextColoursDump(const Screen& screen, const std::string& path, std::string& error);
bool WriteStateJson(const Program& p, const std::string& path, std::string& error);
bool WriteIterDump(const Program& p, const std::string& path, std::string& error);

// The state as one flat JSON object (the text WriteStateJson writes).
std::string StateJson(const Program& p);

}  // namespace orvane
