// Placeholder until this operation lands.
#include "export/epsf.h"

namespace orvane {

void ExportGreyEpsf(Program& p) { (void)p; }
void ExportColourEpsf(Program& p) { (void)p; }

}  // namespace orvane
