// SPDX-License-Identifier: MIT
// The copy of the image area that an image file carries as its screen block: the whole image
// viewport, frame included, in the planar layout GetImage fills and PutImage reads.
#pragma once

#include "core/program.h"

namespace orvane {

// Captures the image area into `screen_save` over the rectangle the main loop sized image_bytes
// by, then goes back to the panel viewport and text window. False (and nothing captured) when
// the screen would need another number of bytes than `screen_save` holds.
bool CaptureImageArea(Program& p, Block& screen_save);

}  // namespace orvane
