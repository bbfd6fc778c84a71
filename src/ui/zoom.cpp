// Placeholder until this screen lands.
#include "ui/zoom.h"

namespace orvane {

void ZoomMenu(Program& p) { (void)p; }

}  // namespace orvane
