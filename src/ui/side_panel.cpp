// Placeholder until the side panel lands: the frame only.
#include "ui/side_panel.h"

#include "core/panel_frame.h"

namespace orvane {

void DrawSidePanel(Program& p) { BeginPanel(p); }

}  // namespace orvane
