// Placeholder until the menus land.
#include "ui/menus.h"

namespace orvane {

void OptionsMenu(Program& p) { (void)p; }
void SaveMenu(Program& p) { (void)p; }
void LoadMenu(Program& p) { (void)p; }
void DosMenu(Program& p) { (void)p; }

}  // namespace orvane
