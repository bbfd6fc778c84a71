// Placeholder until this operation lands.
#include "files/image_load.h"

namespace orvane {

void LoadImageFile(Program& p) { (void)p; }

}  // namespace orvane
