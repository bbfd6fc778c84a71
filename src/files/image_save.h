// Saving the image file: parameters, calculation state, screen copy and the calculated rows.
#pragma once

#include "core/program.h"

namespace orvane {

void SaveImageFile(Program& p);

// Copies the image area (frame included) into `screen_save` in the planar layout of the screen
// block, then goes back to the panel viewport and text window. False, with nothing copied,
// when the area needs another byte count than the block has (image_bytes is stale).
bool CaptureImageArea(Program& p, Block& screen_save);

}  // namespace orvane
