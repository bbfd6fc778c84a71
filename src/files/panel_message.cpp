// SPDX-License-Identifier: MIT
// Writing message lines on the panel and waiting for the key that acknowledges them.
#include "files/panel_message.h"

#include "core/panel_frame.h"

namespace orvane {

void WritePanelTexts(Program& p, std::initializer_list<PanelText> lines) {
    for (const PanelText& l : lines) PanelLine(p, l.line, l.text);
}

void ShowPanelMessage(Program& p, std::initializer_list<PanelText> lines, Bell bell) {
    WritePanelTexts(p, lines);
    if (bell == Bell::kYes) SoundBell(p);
    p.platform.ReadKey();
}

}  // namespace orvane
