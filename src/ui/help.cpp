// Placeholder until the help screens land.
#include "ui/help.h"

namespace orvane {

void ShowGeneralHelp(Program& p) { p.leave_key_loop = 1; }
void ShowItemHelp(Program& p, int item) { (void)p, (void)item; }

}  // namespace orvane
