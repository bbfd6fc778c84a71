// Placeholder until this screen lands.
#include "ui/quit_panel.h"

namespace orvane {

void QuitPanel(Program& p) { (void)p; }

}  // namespace orvane
