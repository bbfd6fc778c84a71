// SPDX-License-Identifier: MIT
// Loading an image file: the picture comes back and an unfinished one resumes.
#pragma once

#include "core/program.h"
#include "files/image_file.h"

namespace orvane {

void LoadImageFile(Program& p);

// The steps after a whole file passed ReadCheckedImageFile: the file's values become the live ones,
// the buffers still held are released, the screen block goes on the image area, the buffers are
// allocated for the loaded PIXS and rows 1 .. row are copied into the iteration buffer. True
// when the picture is back with its buffers (buffers_missing clear); false when memory failed on
// the way: the panel has said so, a key was read, the buffers are absent and buffers_missing and
// setup_altered are set, so that the main loop calculates the loaded picture anew.
bool LoadImageContents(Program& p, const ImageFileContents& contents);

}  // namespace orvane
