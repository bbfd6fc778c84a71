// SPDX-License-Identifier: MIT
// Every help text, blanks included, with the row it stands on. Screens that share most of their
// text (the four corners, the Julia constant, the three increments) are written out in full so
// that each screen reads here as it reads on the panel.
#include "ui/help_texts.h"

namespace orvane {
namespace {

// Holds the wording of the general help and of the eighteen item screens as compile-time tables
// and hands them out by reference. Each line array is joined with a title, a closing array and a
// credit flag into a HelpScreen, whose spans only point at the arrays, so these need static
// storage. ShowHelpScreen draws the screen's own lines first and the closing lines after them, so
// a row used in both would be written twice. Item screens are found by position alone, which ties
// the table order to the item numbers.
constexpr HelpLine kItemClosing[] = {
    {22, " Press Space Bar"}, {23, "   To Resume!!"}, {25, "  OrvaneTest"}, {26, "  Version 1.1"}};
// COMP fills the rows where the usual closing lines stand; CMOD moves them up.
constexpr HelpLine kCompClosing[] = {
    {23, " Press Space Bar"}, {24, " To Resume!!"}, {25, "  OrvaneTest"}, {26, "  Version 1.1"}};
// CMOD's own text ends on row 19, so the prompt on 21 and 22 still has a blank row above it.
constexpr HelpLine kCmodClosing[] = {
    {21, " Press Space Bar"}, {22, " To Resume!!"}, {25, "  OrvaneTest"}, {26, "  Version 1.1"}};
// There are no version lines here, because the credit block takes rows 22 to 26 of this screen.
constexpr HelpLine kGeneralClosing[] = {{19, " Press Space Bar"}, {20, "   To Resume!!"}};

// Row 18 is the only free row before the prompt on 19. The longest line, on row 9, has 17
// characters, the same limit credits.h sets for the credit lines.
constexpr HelpLine kGeneral[] = {
    {2, "Get Limited Help"},  {3, "About Items, By"},   {4, "Starting Alter"},
    {5, "Mode With"},         {6, "Key A, Then"},       {7, "Use Cursor Up/Dn"},
    {8, "To Mark Item,"},     {9, "Then Press Key H."}, {10, "When You Switch"},
    {11, "Between Menus"},    {12, "And Calculation"},  {13, "Small Breaks In"},
    {14, "Image Occurs,"},    {15, "This Is Only On"},  {16, "The Monitor, The"},
    {17, "The Data Is OK!!"},
};

// A third set would need new words here and also in PanelValueOf and DrawSidePanel, which know
// only SET 0 and 1.
constexpr HelpLine kSet[] = {
    {2, "Here You Choose"}, {3, "Among The Sets"},   {4, "Which Are "},
    {5, "Implemented. "},   {6, "At The Moment"},    {7, "Mandelbrot And "},
    {8, "Julia Only !!"},   {9, "Use Cursor Lt/Rt"}, {10, "To Select Set!!"},
};

// INFX counts steps of 2^-fix_bits, so in a very small window the increment can fall below one
// step and become zero, which is the case the text describes. Rows 2 to 21 are all in use, so
// another line would run into the prompt on 22. Two words are split across entries, so edit both
// halves together.
constexpr HelpLine kCalc[] = {
    {2, "Here You Choose"},   {3, "Either Fixed"},      {4, "Or Floating "},
    {5, "Point Math. "},      {6, "For Fixed Point;"},  {7, "An Assembly 32"},
    {8, "Bit Integer"},       {9, "Multiply Algo-"},    {10, "rithm, Which Is"},
    {11, "Fast! But When"},   {12, "The INFX Is"},      {13, "Getting Zero"},
    {14, "An Automatic"},     {15, "Switch To Float-"}, {16, "ing Point Takes"},
    {17, "Place!! You Must"}, {18, "Put It Back"},      {19, "Manually!!"},
    {20, "Use Cursor Lt/Rt"}, {21, "To Select Calc!!"},
};

// The lower right X stays, so the side changes and LRCY has to follow. With ULCY 2 and LRCX 2,
// moving ULCX from -2 to -1 shortens the side from 4 to 3, and LRCY goes from -2 to -1.
constexpr HelpLine kUlcx[] = {
    {2, "Here You Alter"},    {3, "The Upper Left"},   {4, "X Corner Of The"},
    {5, "Square Window"},     {6, "The Limits Are"},   {7, "-2 And +2 !!"},
    {8, "When You Alter"},    {9, "ULCX, LRCY Is"},    {10, "Also Altered,"},
    {11, "This Due To The"},  {12, "Square Form"},     {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter ULCX!!"},
};

// Here the side is measured down to a fixed LRCY, so LRCX follows. With ULCX -2 and LRCY -2,
// lowering ULCY from 2 to 1 gives side 3 and LRCX 1.
constexpr HelpLine kUlcy[] = {
    {2, "Here You Alter"},    {3, "The Upper Left"},   {4, "Y Corner Of The"},
    {5, "Square Window"},     {6, "The Limits Are"},   {7, "+2 And -2 !"},
    {8, "When You Alter"},    {9, "ULCY, LRCX Is"},    {10, "Also Altered,"},
    {11, "This Due To The"},  {12, "Square Form"},     {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter ULCY!!"},
};

// The upper left corner stays in place. From ULCX -2 and ULCY 2, setting LRCX to 0 gives side 2,
// so LRCY becomes 0.
constexpr HelpLine kLrcx[] = {
    {2, "Here You Alter"},    {3, "The Lower Right"},  {4, "X Corner Of The"},
    {5, "Square Window"},     {6, "The Limits Are"},   {7, "-2 And +2 !"},
    {8, "When You Alter"},    {9, "LRCX, LRCY Is"},    {10, "Also Altered,"},
    {11, "This Due To The"},  {12, "Square Form"},     {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter LRCX!!"},
};

// The mirror case of LRCX: from the same corner, LRCY 0.5 gives side 1.5, so LRCX becomes -0.5.
constexpr HelpLine kLrcy[] = {
    {2, "Here You Alter"},    {3, "The Lower Right"},  {4, "Y Corner Of The"},
    {5, "Square Window"},     {6, "The Limits Are"},   {7, "+2 And -2 !"},
    {8, "When You Alter"},    {9, "LRCY, LRCX Is"},    {10, "Also Altered,"},
    {11, "This Due To The"},  {12, "Square Form"},     {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter LRCY!!"},
};

// The upper bound 4 is the full span from -2 to +2. Both lower right edges move: from corner -2,
// +2 a side of 1 puts LRCX at -1 and LRCY at 1.
constexpr HelpLine kSqsw[] = {
    {2, "Here You Alter"},    {3, "The Size Of The"},  {4, "Square Window"},
    {5, "The Limits Are"},    {6, "> 0 And <= 4 !"},   {7, "When You Alter"},
    {8, "The SQSW"},          {9, "LRCY, LRCX Is"},    {10, "Altered, Due"},
    {11, "To ULCX, ULCY"},    {12, "Are The Origin"},  {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter SQSW!!"},
};

// MAGN is 4 divided by SQSW, as the zoom computes it, so the limits 1 and 1000 stand for sides of
// 4 and 0.004.
constexpr HelpLine kMagn[] = {
    {2, "Here You Alter"},    {3, "Magnification"},    {4, "Value."},
    {5, "The Limits Are"},    {6, "1 And 1000!"},      {7, "When You Alter"},
    {8, "The MAGN"},          {9, "LRCY, LRCX Is"},    {10, "Altered, Due"},
    {11, "To ULCX, ULCY"},    {12, "Are The Origin"},  {13, "Of The Window!"},
    {14, "Various Other"},    {15, "Values Is Also"},  {16, "Recalculated!!"},
    {18, "Use Cursor Lt/Rt"}, {19, "To Alter MAGN!!"},
};

// The work grows with the square of this value: 20 pixels a side make 400 points, 650 make 422500.
// INxx covers both INFL and INFX.
constexpr HelpLine kPixs[] = {
    {2, "Here You Alter"},   {3, "The Number Of"},    {4, "Pixels In Side!"},
    {5, "The Limits Are"},   {6, "20 And 650!"},      {7, "When You Alter"},
    {8, "PIXS, The INxx"},   {9, "Increments"},       {10, "Are Altered!!"},
    {11, "Start With A"},    {12, "Low Value To"},    {13, "Rapidly Find"},
    {14, "Interesting"},     {15, "Areas, Then Put"}, {16, "It To A High"},
    {17, "Value To Calc"},   {18, "A Smooth Image!"}, {20, "Use Cursor Lt/Rt"},
    {21, "To Alter PIXS!!"},
};

// Points that never escape run through every iteration, so a high limit costs most where the
// window shows much of the set. Rows 16 and 17 stay blank to keep the cursor hint on 18 and 19, as
// on the corner screens.
constexpr HelpLine kIter[] = {
    {2, "Here You Alter"},   {3, "The Max Num - 1"},   {4, "Of Iterations!!"},
    {5, "The Limits Are"},   {6, "30 And 254!"},       {7, "Start With A"},
    {8, "Low Value To"},     {9, "Rapidly Find"},      {10, "Interesting"},
    {11, "Areas, Then Put"}, {12, "It To A Higher"},   {13, "Value To Calc"},
    {14, "A More Accurate"}, {15, "And Smooth Image"}, {18, "Use Cursor Lt/Rt"},
    {19, "To Alter ITER!!"},
};

// The value is compared with the squared magnitude, which spares a square root: 4 means a distance
// of 2, and 100 would mean 10.
constexpr HelpLine kComp[] = {
    {2, "Here You Alter"},    {3, "The Magnitude"},     {4, "Compare Value."},
    {5, "By Default It"},     {6, "Is 4 i.e. 2^2."},    {7, "This Is The"},
    {8, "Correct Value,"},    {9, "But Interesting"},   {10, "ColorVariations"},
    {11, "At The Rim And"},   {12, "OutSide The Set"},  {13, "Happens If You"},
    {14, "Put In A Higher"},  {15, "Value. Max Is"},    {16, "32000. An Over-"},
    {17, "Flow Under FixPt"}, {18, "Calc Above"},       {19, "182 Makes"},
    {20, "Funny Rings!!"},    {21, "Use Cursor Lt/Rt"}, {22, "To Alter COMP!!"},
};

// A modulus makes colours repeat: with divisor 16, the counts 19 and 35 both leave 3. Divisor 1
// leaves 0 for every count, and 0 cannot divide at all, hence the lower limit.
constexpr HelpLine kCmod[] = {
    {2, "Here You Alter"},    {3, "The Modulus"},      {4, "Divisor For"},
    {5, "Coloring Of "},      {6, "The Set And It's"}, {7, "Surrounding."},
    {8, "Limits Are 1 And"},  {9, "255. Try Out"},     {10, "Some Other Value"},
    {11, "Than The Default"}, {12, "Of 16!"},          {18, "Use Cursor Lt/Rt"},
    {19, "To Alter CMOD!!"},
};

// CONX is the real part of the constant added in each Julia step. The Mandelbrot set takes that
// constant from the point being calculated, so the value has no part there.
constexpr HelpLine kConx[] = {
    {2, "Here You Alter"},    {3, "The Constant"},      {4, "X Point Of The"},
    {5, "Julia Set."},        {6, "The Limits Are"},    {7, "+2 And -2 !"},
    {8, "You Can Only"},      {9, "Alter This"},        {10, "When The Julia"},
    {11, "Set Is Selected!"}, {18, "Use Cursor Lt/Rt"}, {19, "To Alter CONX!!"},
};

// The imaginary part of the same constant; apart from the axis and the item name, the wording
// matches CONX and should change with it.
constexpr HelpLine kCony[] = {
    {2, "Here You Alter"},    {3, "The Constant"},      {4, "Y Point Of The"},
    {5, "Julia Set."},        {6, "The Limits Are"},    {7, "+2 And -2 !"},
    {8, "You Can Only"},      {9, "Alter This"},        {10, "When The Julia"},
    {11, "Set Is Selected!"}, {18, "Use Cursor Lt/Rt"}, {19, "To Alter CONY!!"},
};

// No cursor hint closes this text, nor those of INFX and ERFX, because these values are derived.
constexpr HelpLine kInfl[] = {
    {2, "Here Are Shown"}, {3, "The Increment"}, {4, "For Floating"},    {5, "Point Calc!!"},
    {6, "You Can Not"},    {7, "Alter This"},    {8, "Directly!!"},      {9, "But When You"},
    {10, "Alter Various"}, {11, "Other Values"}, {12, "It Will Alter."},
};

// INFX is stored as a scaled whole number, but the panel shows it converted back by
// FixedIncrementAsReal.
constexpr HelpLine kInfx[] = {
    {2, "Here Are Shown"}, {3, "The Increment"}, {4, "For Fixed"},       {5, "Point Calc!!"},
    {6, "You Can Not"},    {7, "Alter This"},    {8, "Directly!!"},      {9, "But When You"},
    {10, "Alter Various"}, {11, "Other Values"}, {12, "It Will Alter."},
};

// The error shown is INFL minus the converted INFX, so it is positive when the fixed-point
// increment is too small.
constexpr HelpLine kErfx[] = {
    {2, "Here Are Shown"}, {3, "The Increment-"}, {4, "Error For Fixed"}, {5, "Point Calc!!"},
    {6, "You Can Not"},    {7, "Alter This"},     {8, "Directly!!"},      {9, "But When You"},
    {10, "Alter Various"}, {11, "Other Values"},  {12, "It Will Alter."},
};

// MENU is item 17, one past the last line that carries a value. The text fills rows 2 to 21, so it
// has no room to grow above the prompt.
constexpr HelpLine kMenu[] = {
    {2, "Press M From"},  {3, "The Main Screen."},  {4, "You Can:"},       {5, "SAVE B/W EPSF Or"},
    {6, "Color EPSF."},   {7, "SAVE Orvane Image"}, {8, "Binary File."},   {9, "LOAD Orvane Image"},
    {10, "Binary File."}, {11, "EXIT To DOS"},      {12, "Command Line."}, {13, "ZOOM Image."},
    {14, "RESET All"},    {15, "Calc Parameters."}, {16, "If You Load A"}, {17, "Partial Saved"},
    {18, "Image File,"},  {19, "The Calc. Will "},  {20, "Resume Where"},  {21, "The File Ends !!"},
};

// The flag makes ShowHelpScreen add kHelpCreditLines below the closing lines.
constexpr HelpScreen kGeneralScreen = {" GENERAL HELP", kGeneral, kGeneralClosing, true};

// The position is the item number, 0 for SET to 17 for MENU, so a new item must go in at its panel
// line. Too many entries fail to compile, but a missing one leaves an empty screen at the end
// without any error.
constexpr HelpScreen kItemScreens[kHelpItems] = {
    {"   SET HELP", kSet, kItemClosing, false},   {"   CALC HELP", kCalc, kItemClosing, false},
    {"   ULCX HELP", kUlcx, kItemClosing, false}, {"   ULCY HELP", kUlcy, kItemClosing, false},
    {"   LRCX HELP", kLrcx, kItemClosing, false}, {"   LRCY HELP", kLrcy, kItemClosing, false},
    {"   SQSW HELP", kSqsw, kItemClosing, false}, {"   MAGN HELP", kMagn, kItemClosing, false},
    {"   PIXS HELP", kPixs, kItemClosing, false}, {"   ITER HELP", kIter, kItemClosing, false},
    {"   COMP HELP", kComp, kCompClosing, false}, {"   CMOD HELP", kCmod, kCmodClosing, false},
    {"   CONX HELP", kConx, kItemClosing, false}, {"   CONY HELP", kCony, kItemClosing, false},
    {"   INFL HELP", kInfl, kItemClosing, false}, {"   INFX HELP", kInfx, kItemClosing, false},
    {"   ERFX HELP", kErfx, kItemClosing, false}, {"   MENU HELP", kMenu, kItemClosing, false},
};

}  // namespace

const HelpScreen& GeneralHelpScreen() {
    return kGeneralScreen;
}

const HelpScreen& ItemHelpScreen(int item) {
    // The index is not checked here; ShowItemHelp turns away anything outside 0 to 17 first, and
    // another caller must do the same.
    return kItemScreens[item];
}

}  // namespace orvane
