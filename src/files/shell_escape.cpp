// Placeholder until this operation lands.
#include "files/shell_escape.h"

namespace orvane {

void ShellEscape(Program& p) { (void)p; }

}  // namespace orvane
