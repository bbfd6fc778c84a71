// SPDX-License-Identifier: MIT
// The EPSF export in-process: the files against a plain reference, their line structure and
// sample values, the dialogue with its texts, colours and bells, the overwrite question, and
// the failures (no file can be created, the disk is full).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/epsf_reference.h"
#include "support/export_session.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

// Every test works in a fresh directory: typed names without a drive are relative to it.
class EpsfExport : public ::testing::Test {
  protected:
    // The working directory belongs to the whole process, so the old one is noted before the
    // change and TearDown puts it back. The members are destroyed after TearDown, so the process
    // has already left dir_ by then.
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_cwd_); }

    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // vector. Subfolders are not entered, but hidden entries are listed, so a leftover temporary
    // file would show up here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string File(const std::string& name) const { return ReadFileText(dir_ / name); }

    TempDir dir_;
    std::filesystem::path old_cwd_;
};

// The hex data lines: between the image operator line and the trailer.
std::vector<std::string> DataLines(const std::string& file, bool colour) {
    // The line breaks on both sides belong to the search text: the leading one keeps "image" from
    // matching inside "colorimage", and the trailing one makes start the first hex digit.
    const std::string op = colour ? "\r\ncolorimage\r\n" : "\r\nimage\r\n";
    const std::size_t start = file.find(op) + op.size();
    // The end is the line break before showpage, so the last data line is taken without one.
    const std::size_t end = file.rfind("\r\nshowpage\r\n%%EOF");
    std::vector<std::string> lines;
    std::size_t pos = start;
    for (;;) {
        const std::size_t next = file.find("\r\n", pos);
        // A break at or past the end is the trailer's own, and what precedes it is the last line.
        // If the writer put an empty line before showpage, pos would reach end and an empty string
        // would be added, which the line counts in DataLineStructure would catch.
        if (next >= end) {
            lines.push_back(file.substr(pos, end - pos));
            return lines;
        }
        lines.push_back(file.substr(pos, next - pos));
        pos = next + 2;
    }
}

struct FileCase {
    const char* label;
    bool colour;
    // A single character, with '<' standing for the Esc key, whose name in a key script is longer
    // than one character.
    char tone_key;
    TestPicture picture;
};

TEST_F(EpsfExport, FilesMatchTheReferenceByteForByte) {
    // The partial pictures stop inside a row: 7210 = 60 x 120 + 10, and 650 x 200 + 17 is 17
    // samples into a row. Fields a case leaves out keep the defaults of TestPicture.
    const FileCase cases[] = {
        {"grey defaults", false, 'n', {}},
        {"colour defaults", true, 'N', {}},
        {"grey inverse, partial julia float",
         false,
         'i',
         {.PIXS = 120,
          .ITER = 30,
          .CMOD = 2,
          .SET = 1,
          .CALC = 1,
          .CONX = 0.285f,
          .CONY = -0.01f,
          .filled = 7210,
          .seed = 2}},
        {"colour inverse, partial",
         true,
         'I',
         {.PIXS = 120, .ITER = 152, .CMOD = 16, .filled = 61, .seed = 3}},
        {"grey 650, odd window",
         false,
         'x',
         {.PIXS = 650,
          .ITER = 100,
          .CMOD = 17,
          .COMP = 32000,
          .ULCX = -0.7453f,
          .ULCY = 0.1127f,
          .SQSW = 0.004000004f,
          .seed = 4}},
        {"grey inverse 650, partial",
         false,
         'i',
         {.PIXS = 650, .ITER = 254, .CMOD = 254, .filled = 650 * 200 + 17, .seed = 5}},
        {"colour 650, CMOD above 16",
         true,
         'n',
         {.PIXS = 650,
          .ITER = 254,
          .CMOD = 40,
          .ULCX = -1.5f,
          .ULCY = 1.25f,
          .SQSW = 0.5f,
          .seed = 6}},
        {"colour inverse 650, nothing calculated",
         true,
         'i',
         {.PIXS = 650, .ITER = 31, .CMOD = 5, .filled = 0, .seed = 7}},
        {"colour 195, tiny window, float",
         true,
         '<',
         {.PIXS = 195,
          .ITER = 200,
          .CMOD = 3,
          .SET = 1,
          .ULCX = 0.3f,
          .ULCY = -0.2f,
          .SQSW = 0.0002f,
          .seed = 8}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string keys(1, c.tone_key);
        if (c.tone_key == '<') keys = "<esc>";
        // The closing space answers the wait after the success message. Without it the script
        // would run out there and Run would return false.
        ExportSession s(keys + "OUT.EPS<ret><sp>");
        s.SetPicture(c.picture);
        // A copy, compared after the run to show that exporting leaves the iteration counts as
        // they were.
        const Block before = *s.p.IterBuffer;
        ASSERT_TRUE(s.Run(c.colour));
        const bool inverse = c.tone_key == 'i' || c.tone_key == 'I';
        const std::string expected = EpsfReference(s.Reference(c.colour, inverse, "OUT.EPS"));
        const std::string actual = File("OUT.EPS");
        // The sizes must agree before std::mismatch below, which is given no end for the second
        // range.
        ASSERT_EQ(actual.size(), expected.size());
        // Comparing to a bool keeps a failure from printing two whole files; the offset of the
        // first difference is printed instead.
        EXPECT_TRUE(actual == expected)
            << "first difference at byte "
            << std::mismatch(actual.begin(), actual.end(), expected.begin()).first - actual.begin();
        EXPECT_EQ(*s.p.IterBuffer, before);
        EXPECT_EQ(s.Line(15, 15), " EPSF File Made");
        EXPECT_EQ(s.Line(16, 16), " And Saved OK!!!");
        EXPECT_EQ(Names(), std::vector<std::string>{"OUT.EPS"});
        // Were the file left, the next case would meet the overwrite question and its space would
        // be taken as a refusal.
        std::filesystem::remove(dir_ / "OUT.EPS");
    }
}

TEST_F(EpsfExport, DefaultHeaderLines) {
    ExportSession s("nNAME.EPS<ret><sp>");
    s.SetPicture({});
    ASSERT_TRUE(s.Run(false));
    const std::string file = File("NAME.EPS");
    // Written out by hand, so that a mistake shared by the exporter and EpsfReference still shows.
    // The figures hang together: the box ends at 62 + 470 = 532 on the right and at 541 + 7 = 548
    // on top, the upper text line's baseline plus the font size. INFL is 4 / 120 = 0.033333; INFX
    // is that in 65536ths, cut down: 2184 / 65536 = 0.033325; ERFX is the difference, 0.000008.
    // The negative matrix entry makes the first data row the top one.
    const std::string head =
        "%!PS-Adobe-3.0 EPSF-3.0\r\n"
        "%%BoundingBox: 62 62 532 548\r\n"
        "%%Title: (NAME.EPS)\r\n"
        "%%CreationDate:(03/07/31)(09:05:04)\r\n"
        "%%EndComments\r\n"
        "/grey_strg  120 string def\r\n"
        "/Courier findfont 7 scalefont setfont\r\n"
        "62 541 moveto\r\n"
        "(MANDL ) show\r\n"
        "(FIX ) show\r\n"
        "(Date:03/07/31 ) show\r\n"
        "(ULCX:-2.000000 ) show\r\n"
        "(ULCY:+2.000000 ) show\r\n"
        "(LRCX:+2.000000 ) show\r\n"
        "(LRCY:-2.000000 ) show\r\n"
        "(SQSW:4.000000 ) show\r\n"
        "(MAGN:1.000) show\r\n"
        "62 533 moveto\r\n"
        "(PIXS:120 ) show\r\n"
        "(ITER:150 ) show\r\n"
        "(COMP:4 ) show\r\n"
        "(CMOD:16 ) show\r\n"
        "(CONX:-1.300000 ) show\r\n"
        "(CONY:+0.000000 ) show\r\n"
        "(INFL:+0.033333 ) show\r\n"
        "(INFX:+0.033325 ) show\r\n"
        "(ERFX:+0.000008 ) show\r\n"
        "62 62 translate\r\n"
        "470 470 scale\r\n"
        "120 120 8\r\n"
        "[120 0 0 -120 0 120]\r\n"
        "{currentfile grey_strg readhexstring pop} bind\r\n"
        "image\r\n";
    EXPECT_EQ(file.substr(0, head.size()), head);
}

TEST_F(EpsfExport, ColourHeaderAndOperator) {
    ExportSession s("nC.EPS<ret><sp>");
    s.SetPicture({});
    ASSERT_TRUE(s.Run(true));
    const std::string file = File("C.EPS");
    // One row of the picture per read: 120 samples of three bytes each make 360.
    EXPECT_NE(file.find("\r\n/col_strg  360 string def\r\n"), std::string::npos);
    // In PostScript, "false 3" tells colorimage that the three components come interleaved from a
    // single data source.
    EXPECT_NE(file.find("\r\n{currentfile col_strg readhexstring pop} bind\r\nfalse 3\r\n"
                        "colorimage\r\n"),
              std::string::npos);
    EXPECT_EQ(file.find("grey_strg"), std::string::npos);
}

TEST_F(EpsfExport, ErfxIsFormattedFromTheUnroundedDifference) {
    // With INFX derived from INFL the difference is exact in a float anyway; an image file can
    // bring a pair whose difference is not, and the file then shows the double value.
    ExportSession s("nE.EPS<ret><sp>");
    s.SetPicture({});
    s.p.params.INFL = 0.0001f;
    // INFX counts in 65536ths, so this is 1000, far from INFL. Near 1000 a float moves in steps of
    // about 0.00006, too coarse to hold 999.9999.
    s.p.params.INFX = 65536 * 1000;
    const double exact = static_cast<double>(s.p.params.INFL) - 1000.0;
    char expected[64];
    std::snprintf(expected, sizeof expected, "\r\n(ERFX:%+f ) show\r\n", exact);
    char rounded[64];
    // The same difference passed through a float: it prints as -999.999878, where the double
    // prints as -999.999900.
    std::snprintf(rounded, sizeof rounded, "\r\n(ERFX:%+f ) show\r\n",
                  static_cast<double>(static_cast<float>(exact)));
    // Guards the test itself: if both texts were equal, finding the expected one would prove
    // nothing about the rounding.
    ASSERT_STRNE(expected, rounded);
    ASSERT_TRUE(s.Run(false));
    EXPECT_NE(File("E.EPS").find(expected), std::string::npos) << expected;
    EXPECT_NE(File("E.EPS").find("\r\n(INFX:+1000.000000 ) show\r\n"), std::string::npos);
}

struct SampleCase {
    unsigned iter;
    // The byte placed in the first sample of the buffer; digits is what the first sample of the
    // data must then read, two digits for grey and six for colour.
    int count;
    bool colour;
    char tone_key;
    const char* digits;
};

TEST_F(EpsfExport, SampleValues) {
    // The normal shade is count x 254 / ITER, cut down: 149 x 254 / 150 = 252.3 gives FC. A full
    // count may land one lower, as FD for ITER 30, 100 and 152 shows. Inverse takes the shade from
    // 255. In colour the count modulo CMOD picks the components that carry the shade and the
    // others stay 00, in inverse too: count 3 has shade 5, so inverse gives 00FAFA, not FFFAFA.
    // Count 150 has index 150 mod 16 = 6, red.
    const SampleCase cases[] = {
        {150, 150, false, 'n', "FE"},    {150, 0, false, 'n', "00"},
        {150, 150, false, 'i', "01"},    {150, 0, false, 'i', "FF"},
        {150, 1, false, 'n', "01"},      {150, 2, false, 'n', "03"},
        {150, 75, false, 'n', "7F"},     {150, 149, false, 'n', "FC"},
        {30, 30, false, 'n', "FD"},      {100, 100, false, 'n', "FD"},
        {152, 152, false, 'n', "FD"},    {254, 254, false, 'n', "FE"},
        {150, 150, true, 'n', "FE0000"}, {150, 150, true, 'i', "010000"},
        {150, 0, true, 'n', "000000"},   {150, 0, true, 'i', "FFFFFF"},
        {150, 1, true, 'n', "000001"},   {150, 9, true, 'n', "00000F"},
        {150, 2, true, 'n', "000300"},   {150, 3, true, 'i', "00FAFA"},
        {150, 4, true, 'n', "060000"},   {150, 5, true, 'n', "080008"},
        {150, 14, true, 'n', "171700"},  {150, 15, true, 'n', "191919"},
        {150, 7, true, 'i', "F4F4F4"},   {150, 8, true, 'n', "0D0D0D"},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ITER " << c.iter << " count " << c.count
                                        << (c.colour ? " colour " : " grey ") << c.tone_key);
        ExportSession s(std::string(1, c.tone_key) + "S.EPS<ret><sp>");
        // Nothing is filled, so the one byte set next is the sample under test; a side of 20 keeps
        // the files small.
        s.SetPicture({.PIXS = 20, .ITER = c.iter, .filled = 0});
        (*s.p.IterBuffer)[0] = static_cast<std::uint8_t>(c.count);
        ASSERT_TRUE(s.Run(c.colour));
        EXPECT_EQ(DataLines(File("S.EPS"), c.colour)[0].substr(0, c.colour ? 6 : 2), c.digits);
        std::filesystem::remove(dir_ / "S.EPS");
    }
}

TEST_F(EpsfExport, ColourIndexAboveFifteenIsGrey) {
    ExportSession s("nS.EPS<ret><sp>");
    // With CMOD 40 the index can pass 15. Count 22 stays 22 and count 46 becomes 46 - 40 = 6. At
    // ITER 254 the shade equals the count, so the digits are 16 hex for 22 and 2E hex for 46.
    s.SetPicture({.PIXS = 20, .ITER = 254, .CMOD = 40, .filled = 0});
    (*s.p.IterBuffer)[0] = 22;  // index 22: grey, not the red of 22 mod 16 = 6
    (*s.p.IterBuffer)[1] = 46;  // index 6: red
    ASSERT_TRUE(s.Run(true));
    EXPECT_EQ(DataLines(File("S.EPS"), true)[0].substr(0, 18), "1616162E0000000000");
}

struct LineCase {
    bool colour;
    int pixs;
    std::size_t full_lines;   // lines of samples_per_line samples
    std::size_t last_digits;  // digits of the last line when it is shorter, else 0
};

TEST_F(EpsfExport, DataLineStructure) {
    const LineCase cases[] = {
        {false, 120, 378, 72},    // 14,400 = 378 x 38 + 36
        {true, 120, 1200, 0},     // a multiple of 12: no empty line before showpage
        {false, 190, 950, 0},     // 36,100 = 950 x 38
        {true, 125, 1302, 6},     // 15,625 = 1302 x 12 + 1
        {false, 650, 11118, 32},  // 422,500 = 11,118 x 38 + 16
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.colour ? "colour " : "grey ") << c.pixs);
        ExportSession s("nL.EPS<ret><sp>");
        s.SetPicture({.PIXS = c.pixs});
        ASSERT_TRUE(s.Run(c.colour));
        const std::string file = File("L.EPS");
        const std::vector<std::string> lines = DataLines(file, c.colour);
        // Twelve colour samples of six digits make 72, and 38 grey samples of two digits make 76.
        const std::size_t full = c.colour ? 72 : 76;
        // A remainder adds one shorter line. For grey 120 that is 36 samples, 72 digits; for
        // colour 125 it is one sample, 6 digits.
        ASSERT_EQ(lines.size(), c.full_lines + (c.last_digits ? 1 : 0));
        for (std::size_t i = 0; i < c.full_lines; ++i) ASSERT_EQ(lines[i].size(), full) << i;
        if (c.last_digits) {
            EXPECT_EQ(lines.back().size(), c.last_digits);
        }
        for (const std::string& l : lines) {
            ASSERT_EQ(l.find_first_not_of("0123456789ABCDEF"), std::string::npos) << l;
        }
        // The trailer follows the last sample at once, and nothing follows %%EOF.
        ASSERT_GE(file.size(), 17u);
        // Seventeen bytes: two line breaks of two, showpage with eight and %%EOF with five.
        EXPECT_EQ(file.substr(file.size() - 17), "\r\nshowpage\r\n%%EOF");
        EXPECT_NE(file[file.size() - 18], '\n');
        std::filesystem::remove(dir_ / "L.EPS");
    }
}

TEST_F(EpsfExport, DialogueTextsColoursAndBells) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        // The tone question, waiting for its key.
        ExportSession ask("");
        ask.SetPicture({});
        // Each of the three scripts in this test ends at a different wait. Run returns false when
        // the keys run out, and the panel is then examined as the user would see it at that
        // moment.
        ASSERT_FALSE(ask.Run(colour));
        const struct {
            int line;
            std::string text;
        } question[] = {
            {0, colour ? "  COLOR SAVE" : "   B/W SAVE"},
            {2, colour ? " Save Color" : " Save B/W"},
            {3, " EPSF File"},
            {5, " Normal "},
            {6, " Press N."},
            {7, " Inverse"},
            {8, " Press I."},
            {19, "  To Resume"},
            {20, " Press Return"},
            {21, " Without Any"},
            {22, " Typing!!!!!"},
            {25, " Orvane"},
            {26, " Orvane Project"},
        };
        for (const auto& q : question) {
            // Reading one column past the text shows that nothing follows it directly.
            EXPECT_EQ(ask.Line(q.line, static_cast<int>(q.text.size()) + 1), q.text + " ")
                << q.line;
            EXPECT_EQ(ask.LineColour(q.line), 2) << q.line;
        }
        EXPECT_EQ(ask.bells(), 1);

        // The name prompt over the tone lines, the field on line 9 in the text colour.
        ExportSession name("iAB");
        name.SetPicture({});
        ASSERT_FALSE(name.Run(colour));
        // Whole panel lines of 17 columns are compared here, because the prompt overwrites the
        // tone texts and must blank whatever was longer.
        EXPECT_EQ(name.Line(5), " Type File       ");
        EXPECT_EQ(name.Line(6), " Name Below,     ");
        EXPECT_EQ(name.Line(7), " Tot Max 16      ");
        EXPECT_EQ(name.Line(8), " Characters:     ");
        EXPECT_EQ(name.LineColour(8), 2);
        EXPECT_EQ(name.Line(9, 3), "AB ");
        EXPECT_EQ(name.LineColour(9), 14);
        EXPECT_EQ(name.bells(), 2);

        // Making the file and the success message, in the text colour, with the third bell.
        ExportSession done("nDONE.EPS<ret>");
        done.SetPicture({});
        ASSERT_FALSE(done.Run(colour));
        EXPECT_EQ(done.Line(10), " Now Making      ");
        EXPECT_EQ(done.Line(11), " EPSF File.      ");
        EXPECT_EQ(done.Line(12), " This Can Take   ");
        EXPECT_EQ(done.Line(13), " Some Time !!!!  ");
        // This line carries the first line of the error messages when an export fails, so after a
        // success it has to be blank.
        EXPECT_EQ(done.Line(14), std::string(17, ' '));
        EXPECT_EQ(done.Line(15), " EPSF File Made  ");
        EXPECT_EQ(done.Line(16), " And Saved OK!!! ");
        for (int line : {10, 13, 15, 16}) EXPECT_EQ(done.LineColour(line), 14) << line;
        EXPECT_EQ(done.bells(), 3);
        EXPECT_TRUE(std::filesystem::exists(dir_ / "DONE.EPS"));
        // The colour pass uses the same name and its script has no answer for an overwrite
        // question.
        std::filesystem::remove(dir_ / "DONE.EPS");
    }
}

TEST_F(EpsfExport, AnythingButYAtTheOverwriteQuestionAsksTheToneAgain) {
    const std::string old = "an older file\r\n";
    for (const char* answer : {"n", "N", "<sp>", "<ret>", "x"}) {
        SCOPED_TRACE(answer);
        WriteFileBytes(dir_ / "OLD.EPS", {old.begin(), old.end()});
        ExportSession s(std::string("nOLD.EPS<ret>") + answer);
        s.SetPicture({});
        // The refusal leads back to the tone question, where the script has nothing left; hence
        // false, although the answer itself was accepted.
        ASSERT_FALSE(s.Run(false));
        EXPECT_EQ(s.Line(5), " Normal          ");
        EXPECT_EQ(s.Line(9), std::string(17, ' '));
        EXPECT_EQ(s.Line(10), std::string(17, ' '));
        EXPECT_EQ(s.bells(), 4);  // tone, name, overwrite, tone again
        EXPECT_EQ(File("OLD.EPS"), old);
        EXPECT_EQ(Names(), std::vector<std::string>{"OLD.EPS"});
    }
    // The second round writes what it is asked for.
    ExportSession again("nOLD.EPS<ret>niNEW.EPS<ret><sp>");
    // In the script, the n after the first name refuses the overwrite and the i then answers the
    // new tone question. The reference below is therefore inverse, although the first round chose
    // normal.
    again.SetPicture({});
    ASSERT_TRUE(again.Run(false));
    EXPECT_EQ(File("OLD.EPS"), old);
    EXPECT_EQ(File("NEW.EPS"), EpsfReference(again.Reference(false, true, "NEW.EPS")));
}

TEST_F(EpsfExport, YesReplacesTheFileWhateverCaseItHas) {
    WriteFileBytes(dir_ / "old.eps", {'x'});
    ExportSession s("nOLD.EPS<ret>Y<sp>");
    s.SetPicture({});
    ASSERT_TRUE(s.Run(true));
    // One bell each for the tone, the name, the overwrite question and the finished file.
    EXPECT_EQ(s.bells(), 4);
    // The file on disk keeps its lower-case name and no second entry appears, while the title
    // inside holds the name as typed, which is why the reference gets OLD.EPS.
    EXPECT_EQ(Names(), std::vector<std::string>{"old.eps"});
    EXPECT_EQ(File("old.eps"), EpsfReference(s.Reference(true, false, "OLD.EPS")));
}

TEST_F(EpsfExport, NameAsTypedGoesIntoTheTitleAndThePath) {
    std::filesystem::create_directory(dir_ / "Pics");
    ExportSession s("nPICS\\Mixed.Eps<ret><sp>");
    s.SetPicture({});
    ASSERT_TRUE(s.Run(false));
    // The typed folder PICS finds the existing Pics whatever its case, and the backslash separates
    // folders. The new file takes its case from the typing, and the title keeps the typed text
    // unchanged, backslash included.
    const std::string file = File("Pics/Mixed.Eps");
    EXPECT_NE(file.find("\r\n%%Title: (PICS\\Mixed.Eps)\r\n"), std::string::npos);
    EXPECT_EQ(file, EpsfReference(s.Reference(false, false, "PICS\\Mixed.Eps")));
}

TEST_F(EpsfExport, EmptyNameCancelsWithoutAKeyWait) {
    // Three ways to an empty name: Return at once, Backspace in an empty field, and Backspace once
    // more after erasing the A. In the last two the following key, x or q, merely ends the entry.
    for (const char* keys : {"n<ret>", "i<bs>x", "nA<bs><bs>q"}) {
        SCOPED_TRACE(keys);
        ExportSession s(keys);
        s.SetPicture({});
        EXPECT_TRUE(s.Run(false));  // returned with the script used up: no key was awaited
        EXPECT_EQ(s.bells(), 2);
        // Blank because the cancel comes before the "Now Making" message.
        EXPECT_EQ(s.Line(10), std::string(17, ' '));
        EXPECT_TRUE(Names().empty());
    }
}

TEST_F(EpsfExport, FileThatCannotBeCreated) {
    FaultPlan faults;
    // The first attempt to open a file fails, so the export stops before any data is written.
    faults.fail_open = {1};
    ExportSession s("nA.EPS<ret><sp>", faults);
    s.SetPicture({});
    ASSERT_TRUE(s.Run(true));
    EXPECT_EQ(s.Line(14), "FileOpenError!   ");
    EXPECT_EQ(s.Line(15), "Press Space !!   ");
    EXPECT_EQ(s.LineColour(14), 14);
    // The two are for the tone and the name; a write error, by contrast, has a third by the time
    // its message stands.
    EXPECT_EQ(s.bells(), 2);  // no bell of its own
    EXPECT_TRUE(Names().empty());
}

TEST_F(EpsfExport, FullDiskKeepsTheOlderFileAndLeavesNoTemporary) {
    const std::vector<std::uint8_t> old = {'%', '!', 'o', 'l', 'd', '\r', '\n', 0, 255};
    // This session is never run; it serves to work out the exact length of the finished file from
    // the reference.
    ExportSession probe("");
    probe.SetPicture({});
    const long size =
        static_cast<long>(EpsfReference(probe.Reference(false, false, "K.EPS")).size());
    // The disk fills at the very first byte, part way through, and one byte short of the end,
    // where a late failure could most easily pass for success.
    for (long room : {0L, 1000L, size - 1}) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(testing::Message() << "room " << room << (existing ? " old file" : ""));
            if (existing) WriteFileBytes(dir_ / "K.EPS", old);
            FaultPlan faults;
            faults.disk_full_after = room;
            // With an older file present the script needs a y for the overwrite question; the
            // space then answers the error message.
            ExportSession s(existing ? "nK.EPS<ret>y<sp>" : "nK.EPS<ret><sp>", faults);
            s.SetPicture({});
            ASSERT_TRUE(s.Run(false));
            EXPECT_EQ(s.Line(14), " Write Error!    ");
            EXPECT_EQ(s.Line(15), "Press Space !!   ");
            // Blank, so the second line of the success message was not shown.
            EXPECT_EQ(s.Line(16), std::string(17, ' '));
            EXPECT_EQ(s.LineColour(14), 14);
            EXPECT_EQ(s.bells(), existing ? 4 : 3);
            if (existing) {
                EXPECT_EQ(ReadFileBytes(dir_ / "K.EPS"), old);
                EXPECT_EQ(Names(), std::vector<std::string>{"K.EPS"});
            } else {
                EXPECT_TRUE(Names().empty());
            }
            // Clears the older file before the round that expects an empty folder. When there is
            // none, remove just returns false.
            std::filesystem::remove(dir_ / "K.EPS");
        }
    }
    // Exactly enough room: the file is made.
    FaultPlan faults;
    // The counterpart of size - 1 above: together they place the limit at exactly the length of
    // the file.
    faults.disk_full_after = size;
    ExportSession s("nK.EPS<ret><sp>", faults);
    s.SetPicture({});
    ASSERT_TRUE(s.Run(false));
    EXPECT_EQ(s.Line(15), " EPSF File Made  ");
    EXPECT_EQ(static_cast<long>(File("K.EPS").size()), size);
}

TEST_F(EpsfExport, AbsentBufferReturnsAtOnce) {
    ExportSession s("nA.EPS<ret><sp>");
    s.p.IterBuffer.reset();
    s.p.calc.buffers_missing = 1;
    // Both passes share one session, so the bell count must still be zero after the second.
    for (bool colour : {false, true}) {
        EXPECT_TRUE(s.Run(colour));
        EXPECT_EQ(s.bells(), 0);
        EXPECT_EQ(s.Line(0), std::string(17, ' '));
        EXPECT_TRUE(Names().empty());
    }
}

}  // namespace
}  // namespace orvane::test
