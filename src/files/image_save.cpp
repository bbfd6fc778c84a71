// Placeholder until this operation lands.
#include "files/image_save.h"

namespace orvane {

void SaveImageFile(Program& p) { (void)p; }

}  // namespace orvane
