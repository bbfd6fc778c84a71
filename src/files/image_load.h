// Loading an image file: the picture comes back and an unfinished one resumes.
#pragma once

#include "core/program.h"

namespace orvane {

void LoadImageFile(Program& p);

}  // namespace orvane
