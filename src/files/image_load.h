// Loading an image file: the picture comes back and an unfinished one resumes.
#pragma once

#include "core/program.h"
#include "files/image_file.h"

namespace orvane {

void LoadImageFile(Program& p);

// The reading steps after a header that ReadImageHeader accepted: releases the buffers still
// held, puts the screen block on the image area, allocates the buffers for the loaded PIXS and
// reads rows 1 .. row into the iteration buffer. `file` is closed in every case. True when the
// picture is back with its buffers (buffers_missing clear); false when memory or the file failed
// on the way: the panel has said so, a key was read, the buffers are absent and buffers_missing
// and setup_altered are set, so that the main loop calculates the loaded picture anew.
bool LoadImageBody(Program& p, File& file, ScreenBlockStart block);

}  // namespace orvane
