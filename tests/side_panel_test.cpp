// SPDX-License-Identifier: MIT
// The side panel: the default panel as the binary shows it, cell by cell and colour by colour,
// and the value lines and formats for values the defaults never show.
#include "ui/side_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/derive.h"
#include "platform/cp437.h"
#include "support/in_process.h"
#include "support/run_orvane.h"
#include "ui/help.h"

namespace orvane::test {
namespace {

// A panel row as the dump shows it: the borders, a blank at column 2, the text from column 3,
// blanks up to the right border. `text` is code page 437.
std::string BoxRow(const std::string& text) {
    // The row is always 20 cells: border and blank make 2, the text is padded or cut to 17, and
    // the right border goes in column 20. "SET : MANDEL" has 12 characters, so 5 blanks follow it.
    std::string cp437 = "\xBA ";
    cp437 += text;
    cp437.resize(19, ' ');
    cp437 += "\xBA";
    return cp437;
}

// Turns code page 437 into the UTF-8 that TextAt returns for the dumped panel. The cast to an
// unsigned byte matters where char is signed: \xBA would otherwise be negative.
std::string Utf8(const std::string& cp437) {
    std::string out;
    for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

// The default panel, text rows 1 to 29.
const std::vector<std::string> kDefaultPanel = {
    "\xC9" + std::string(18, '\xCD') + "\xBB",
    BoxRow("SET : MANDEL"),
    BoxRow("CALC: FIXED PT"),
    BoxRow("ULCX:-2.00000000"),
    BoxRow("ULCY:+2.00000000"),
    BoxRow("LRCX:+2.00000000"),
    BoxRow("LRCY:-2.00000000"),
    BoxRow("SQSW:+4.00000000"),
    BoxRow("MAGN:   1.000000"),
    BoxRow("PIXS:        120"),
    BoxRow("ITER:        150"),
    BoxRow("COMP:          4"),
    BoxRow("CMOD:         16"),
    BoxRow("CONX:-1.29999995"),
    BoxRow("CONY:+0.00000000"),
    BoxRow("INFL:+0.03333334"),
    BoxRow("INFX:+0.03332520"),
    BoxRow("ERFX:+0.00000814"),
    BoxRow("MENU: Press  M"),
    BoxRow("Alter Mode   A"),
    BoxRow("Item        \x18 \x19"),
    BoxRow("Change      \x1B \x1A"),
    BoxRow("Calculate   \x11\xC4\xD9"),
    BoxRow("Help         H"),
    BoxRow("Quit         Q"),
    BoxRow("  Mandelbrot"),
    BoxRow("  & Julia Set"),
    BoxRow("TestProgram V1.1"),
    "\xC8" + std::string(18, '\xCD') + "\xBC",
};

// Legend lines that are not in text colour: text row, length, colour.
struct ColouredSpan {
    // The span starts at column 3, so length 14 covers columns 3 to 16.
    int row, length, colour;
};
// Lengths run through the key symbol at the end of the line: "Item", 8 blanks and the two arrows
// with a blank between make 4 + 8 + 3 = 15. Row 23, the Return key's line, is absent because it
// keeps the text colour.
const ColouredSpan kLegendColours[] = {
    {20, 14, 12}, {21, 15, 2}, {22, 15, 2}, {24, 14, 2}, {25, 14, 2}};

// A cell outside the listed spans is expected in colour 14, borders and padding included.
int ExpectedDefaultColour(int row, int col) {
    for (const ColouredSpan& s : kLegendColours) {
        if (row == s.row && col >= 3 && col < 3 + s.length) return s.colour;
    }
    return 14;
}

TEST(SidePanelE2E, DefaultPanelRowByRowAndItsColours) {
    HeadlessResult r = RunHeadless("");
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    for (int row = 1; row <= 29; ++row) {
        // Text rows count from 1 and the vector from 0.
        EXPECT_EQ(r.TextAt(row, 1, 20), Utf8(kDefaultPanel[row - 1])) << "row " << row;
        for (int col = 1; col <= 20; ++col) {
            EXPECT_EQ(r.ColourAt(row, col), ExpectedDefaultColour(row, col))
                << "row " << row << " col " << col;
        }
    }
    // The bottom border is in row 29, so the row under it has to stay blank.
    EXPECT_EQ(r.TextAt(30, 1, 20), std::string(20, ' '));
}

TEST(SidePanel, LegendCharactersAreTheCodePage437Symbols) {
    ScriptedProgram s("");
    // In-process cells are compared as raw code page 437 bytes, without the conversion to UTF-8
    // that the dump needs.
    DrawSidePanel(s.program);
    EXPECT_EQ(s.Chars(21, 15, 3), "\x18 \x19");     // up, down
    EXPECT_EQ(s.Chars(22, 15, 3), "\x1B \x1A");     // left, right
    EXPECT_EQ(s.Chars(23, 15, 3), "\x11\xC4\xD9");  // the Return key
    EXPECT_EQ(s.platform.screen().CellAt(23, 15).fg, 14);
}

// Values the defaults never show, each on its panel line (text row = 2 + line).
struct LineCase {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. Each changes only the
    // parameters its line depends on.
    void (*set)(Params&);
    int line;
    std::string expected;  // columns 3 to 19
};

// The INFX texts are the integer divided by 65536: 2166 / 65536 = 0.03305054. ERFX is what INFL
// has beyond that value, so its cases set both fields.
const LineCase kLineCases[] = {
    {"julia", [](Params& a) { a.SET = 1; }, 0, "SET : JULIA"},
    {"set outside 0 and 1 leaves the line empty", [](Params& a) { a.SET = 2; }, 0, ""},
    {"negative set leaves the line empty", [](Params& a) { a.SET = -1; }, 0, ""},
    {"floating point", [](Params& a) { a.CALC = 1; }, 1, "CALC: FLOAT PT"},
    {"calc outside 0 and 1 leaves the line empty", [](Params& a) { a.CALC = 7; }, 1, ""},
    {"negative corner", [](Params& a) { a.ULCX = -1.5f; }, 2, "ULCX:-1.50000000"},
    {"small negative", [](Params& a) { a.ULCY = -0.0078125f; }, 3, "ULCY:-0.00781250"},
    {"beyond the limit by a step", [](Params& a) { a.LRCX = 2.0333333f; }, 4, "LRCX:+2.03333330"},
    {"float32 widened, not rounded to 8 digits first", [](Params& a) { a.LRCY = -0.1f; }, 5,
     "LRCY:-0.10000000"},
    {"the smallest side", [](Params& a) { a.SQSW = 0.0040000039f; }, 6, "SQSW:+0.00400000"},
    {"MAGN at its limit", [](Params& a) { a.MAGN = 999.999f; }, 7, "MAGN: 999.999023"},
    {"MAGN 1000 reaches column 19", [](Params& a) { a.MAGN = 1000.0f; }, 7, "MAGN: 1000.000000"},
    {"MAGN between whole numbers", [](Params& a) { a.MAGN = 1.0084033f; }, 7, "MAGN:   1.008403"},
    {"largest PIXS", [](Params& a) { a.PIXS = 650; }, 8, "PIXS:        650"},
    {"ITER is read as its 8 bits", [](Params& a) { a.ITER = 254; }, 9, "ITER:        254"},
    {"largest COMP", [](Params& a) { a.COMP = 32000; }, 10, "COMP:      32000"},
    {"smallest CMOD", [](Params& a) { a.CMOD = 2; }, 11, "CMOD:          2"},
    {"positive constant", [](Params& a) { a.CONX = 0.25f; }, 12, "CONX:+0.25000000"},
    {"negative constant", [](Params& a) { a.CONY = -0.75f; }, 13, "CONY:-0.75000000"},
    {"tiny increment", [](Params& a) { a.INFL = 0.0000133f; }, 14, "INFL:+0.00001330"},
    {"INFX is shown as the real it stands for", [](Params& a) { a.INFX = 2166; }, 15,
     "INFX:+0.03305054"},
    {"INFX 0", [](Params& a) { a.INFX = 0; }, 15, "INFX:+0.00000000"},
    {"ERFX is INFL when INFX is 0",
     [](Params& a) {
         // With INFX at 0 nothing is subtracted, and 0.0000133 shows unchanged as 0.00001330.
         a.INFL = 0.0000133f;
         a.INFX = 0;
     },
     16, "ERFX:+0.00001330"},
    {"ERFX after a step",
     [](Params& a) {
         // 0.033055555 less 2166 / 65536, about 0.033050537, leaves 0.000005018, shown as
         // 0.00000502.
         a.INFL = 0.033055555f;
         a.INFX = 2166;
     },
     16, "ERFX:+0.00000502"},
};

TEST(SidePanel, ValueLinesAndFormats) {
    for (const LineCase& c : kLineCases) {
        // A new program for each case keeps one case's parameters and cells out of the next.
        ScriptedProgram s("");
        c.set(s.program.params);
        DrawSidePanel(s.program);
        std::string expected = c.expected;
        // Padding to the full width of columns 3 to 19 makes an empty expectation mean 17 blanks,
        // so stray characters after a short value fail too.
        expected.resize(17, ' ');
        EXPECT_EQ(s.Chars(2 + c.line, 3, 17), expected) << c.name;
        EXPECT_EQ(s.Chars(2 + c.line, 1, 2), "\xBA ") << c.name;
        // This matters most for MAGN 1000, whose 17 characters end in column 19, right beside the
        // border.
        EXPECT_EQ(s.Chars(2 + c.line, 20, 1), "\xBA") << c.name;
    }
}

TEST(SidePanel, FollowsTheLayoutSettings) {
    ScriptedProgram s("");
    s.program.params.first_row = 3;
    s.program.params.text_colour = 11;
    s.program.params.mark_colour = 5;
    DrawSidePanel(s.program);
    EXPECT_EQ(s.Chars(3, 3, 12), "SET : MANDEL");
    EXPECT_EQ(s.Chars(10, 3, 16), "MAGN:   1.000000");
    EXPECT_EQ(s.Colour(10, 9), 11);
    EXPECT_EQ(s.Colour(22, 3), 5);   // "Item", line 19
    EXPECT_EQ(s.Colour(21, 3), 12);  // the alter-mode line keeps its own colour
}

TEST(SidePanel, ReplacesEveryTraceOfTheScreenBeneath) {
    ScriptedProgram fresh("");
    // This panel, drawn on a screen that never showed the help, is the reference for the
    // comparison below.
    DrawSidePanel(fresh.program);

    ScriptedProgram s("x");
    ASSERT_TRUE(s.Run(ShowGeneralHelp));
    DrawSidePanel(s.program);
    // Row 30 lies below the panel but is compared too, as help text could be left there. Colours
    // are checked apart from characters because a blank cell can still carry an old colour.
    for (int row = 1; row <= 30; ++row) {
        EXPECT_EQ(s.Chars(row, 1, 20), fresh.Chars(row, 1, 20)) << row;
        for (int col = 1; col <= 20; ++col) EXPECT_EQ(s.Colour(row, col), fresh.Colour(row, col));
    }
}

}  // namespace
}  // namespace orvane::test
