// Placeholder until this screen lands.
#include "ui/alter_mode.h"

namespace orvane {

void AlterMode(Program& p) { (void)p; }

}  // namespace orvane
