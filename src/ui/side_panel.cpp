// SPDX-License-Identifier: MIT
// The side panel: the set, the arithmetic and every parameter with its value, then the key
// legend and the title. The labels are the item names alter mode highlights; the values are
// written over the labels' trailing blanks by the same code alter mode rewrites them with.
#include "ui/side_panel.h"

#include <string_view>

#include "core/panel_frame.h"
#include "ui/panel_values.h"

namespace orvane {
namespace {

// Labels of panel lines 2 to 16; each value is written over the label's trailing blanks.
constexpr std::string_view kValueLabels[] = {
    "ULCX: ",      "ULCY: ",      "LRCX: ",      "LRCY: ",      "SQSW: ",
    "MAGN: ",      "PIXS:      ", "ITER:      ", "COMP:      ", "CMOD:      ",
    "CONX:      ", "CONY:      ", "INFL: ",      "INFX: ",      "ERFX: ",
};

enum class LegendColour { kText, kAlter, kMark };

struct LegendLine {
    int line;
    std::string_view text;  // code page 437
    LegendColour colour;
};

// 24 and 25 are the up and down arrows, 27 and 26 left and right; 17, 196 and 217 draw a
// Return key.
constexpr LegendLine kLegend[] = {
    {17, "MENU: Press  M", LegendColour::kText},
    {18, "Alter Mode   A", LegendColour::kAlter},
    {19, "Item        \x18 \x19", LegendColour::kMark},
    {20, "Change      \x1B \x1A", LegendColour::kMark},
    {21, "Calculate   \x11\xC4\xD9", LegendColour::kText},
    {22, "Help         H", LegendColour::kMark},
    {23, "Quit         Q", LegendColour::kMark},
    {24, "  Mandelbrot", LegendColour::kText},
    {25, "  & Julia Set", LegendColour::kText},
    {26, "TestProgram V1.1", LegendColour::kText},
};

constexpr int kAlterLegendColour = 12;

}  // namespace

void DrawSidePanel(Program& p) {
    const Params& a = p.params;
    Screen& s = p.screen();
    BeginPanel(p);

    if (a.SET == 0) PanelLine(p, 0, "SET : MANDEL");
    if (a.SET == 1) PanelLine(p, 0, "SET : JULIA ");
    if (a.CALC == 0) PanelLine(p, 1, "CALC: FIXED PT");
    if (a.CALC == 1) PanelLine(p, 1, "CALC: FLOAT PT");
    for (int line = 2; line <= kLastValueLine; ++line) PanelLine(p, line, kValueLabels[line - 2]);
    WritePanelValues(p, 2, kLastValueLine);

    for (const LegendLine& l : kLegend) {
        switch (l.colour) {
            case LegendColour::kText:
                s.SetTextColor(a.text_colour);
                break;
            case LegendColour::kAlter:
                s.SetTextColor(kAlterLegendColour);
                break;
            case LegendColour::kMark:
                s.SetTextColor(a.mark_colour);
                break;
        }
        PanelLine(p, l.line, l.text);
    }
    s.SetTextColor(a.text_colour);
}

}  // namespace orvane
