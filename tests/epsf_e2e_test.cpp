// SPDX-License-Identifier: MIT
// The EPSF export through the real binary: M, S, then B (grey) or C (colour) at the save
// menu, with a fixed clock. Each file is compared byte for byte with the plain reference built
// from the state and iteration buffer the same run dumps at its end. These tests need the
// options and save menus; until those are in the binary they are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/epsf_reference.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

// Runs the built program with scripted keys, in a fresh temporary directory for each export
// scenario, and checks what it leaves behind: screen text, directory entries and file bytes.
// FromRun turns the end state of a run into input for the reference writer, so the expected file
// describes the same picture as the exported one. The clock arguments below are shared because
// date and time are part of the file. Each test starts with REQUIRE_MENUS, since the key scripts
// mean nothing without the menus.
const std::vector<std::string> kClock = {"--clock", "2031-03-07 09:05:04"};

// Takes args by value, so the extra options are added to a copy and kClock stays as it is for the
// other tests.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool MenusPresent() {
    HeadlessResult r = RunHeadless("m");
    return r.TextAt(2, 3, 15) == "  MENU OPTIONS ";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would end the helper and the test would carry on.
#define REQUIRE_MENUS()                                                                          \
    do {                                                                                         \
        if (!MenusPresent()) GTEST_SKIP() << "the options and save menus are not in this build"; \
    } while (0)

EpsfReferenceInput FromRun(const HeadlessResult& r, bool colour, bool inverse,
                           const std::string& title) {
    // The lookups go through a local copy, which leaves the result of the run untouched.
    State s = r.state;
    EpsfReferenceInput in;
    in.colour = colour;
    in.inverse = inverse;
    in.title = title;
    // Date and time repeat kClock by hand, month first: 2031-03-07 becomes 03/07/31. Change both
    // places together, or the comparisons fail.
    in.date = "03/07/31";
    in.time = "09:05:04";
    in.SET = static_cast<int>(s["SET"]);
    in.CALC = static_cast<int>(s["CALC"]);
    in.ULCX = static_cast<float>(s["ULCX"]);
    in.ULCY = static_cast<float>(s["ULCY"]);
    in.LRCX = static_cast<float>(s["LRCX"]);
    in.LRCY = static_cast<float>(s["LRCY"]);
    in.SQSW = static_cast<float>(s["SQSW"]);
    in.MAGN = static_cast<float>(s["MAGN"]);
    in.PIXS = static_cast<int>(s["PIXS"]);
    in.ITER = static_cast<unsigned>(s["ITER"]);
    in.COMP = static_cast<int>(s["COMP"]);
    in.CMOD = static_cast<int>(s["CMOD"]);
    in.CONX = static_cast<float>(s["CONX"]);
    in.CONY = static_cast<float>(s["CONY"]);
    in.INFL = static_cast<float>(s["INFL"]);
    in.INFX = static_cast<std::int32_t>(s["INFX"]);
    in.samples = r.iter;
    return in;
}

// The entries of a directory, without the harness's dumps and the data directory.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // With start position 0, rfind tests for a prefix: it returns 0 when the name begins with
        // ".dump" and npos otherwise.
        if (name.rfind(".dump", 0) != 0 && name != "data") names.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted to compare equal to a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The two flags restate what the keys select and must agree with them: the third menu key b or c
// sets colour, the fourth n or i sets inverse, in either case of letter.
struct E2ECase {
    const char* label;
    std::string keys;  // up to the save menu's choice and the tone key
    bool colour;
    bool inverse;
};

TEST(EpsfE2E, ExportedFilesMatchTheReference) {
    REQUIRE_MENUS();
    const E2ECase cases[] = {
        {"grey", "msbn", false, false},
        {"grey inverse, upper-case keys", "MSBI", false, true},
        {"colour", "mscN", true, false},
        {"colour inverse", "msci", true, true},
        {"grey, interrupted", "<after 5000>msbn", false, false},
        {"colour inverse, interrupted", "<after 7777>mSCi", true, true},
    };
    for (const E2ECase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        HeadlessResult r = RunHeadless(c.keys + "PIC.EPS<ret>", kClock, dir.path());
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        ASSERT_TRUE(r.iter_held);
        EXPECT_EQ(r.TextAt(17, 3, 15), " EPSF File Made");
        EXPECT_EQ(r.TextAt(18, 3, 16), " And Saved OK!!!");
        const std::string file = ReadFileText(dir / "PIC.EPS");
        const std::string expected = EpsfReference(FromRun(r, c.colour, c.inverse, "PIC.EPS"));
        // Comparing sizes first gives a readable failure for a short or long file. The contents
        // are compared inside EXPECT_TRUE because EXPECT_EQ would print both whole files.
        ASSERT_EQ(file.size(), expected.size());
        EXPECT_TRUE(file == expected);
        // Also shows that the export leaves no working file beside the finished one.
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"PIC.EPS"});
        // Samples after the interruption are written as count 0.
        const std::size_t done = static_cast<std::size_t>(r.state["pixel_count"]);
        // Makes sure that the interruption really fell inside the picture; with done at 0 or at
        // the full size the case would not exercise a partial buffer.
        if (c.keys.rfind("<after", 0) == 0) {
            EXPECT_GT(done, 0u);
            EXPECT_LT(done, r.iter.size());
        }
        for (std::size_t i = done; i < r.iter.size(); ++i) ASSERT_EQ(r.iter[i], 0) << i;
    }
}

TEST(EpsfE2E, TitleHoldsTheNameAsTypedWithDriveAndPath) {
    REQUIRE_MENUS();
    TempDir dir;
    // The directory is spelled Pics but the keys type PICS, so the export must find it regardless
    // of case, while the title keeps the typed spelling.
    std::filesystem::create_directories(dir / "data/orvane/drive_c/Pics");
    HeadlessResult r = RunHeadless("msbnc:\\PICS\\Mix.Eps<ret>", kClock, dir.path());
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    const std::string file = ReadFileText(dir / "data/orvane/drive_c/Pics/Mix.Eps");
    // Each doubled backslash here is a single one in the file, so the title carries the path
    // without escaping. This check does not depend on the reference writer.
    EXPECT_NE(file.find("\r\n%%Title: (c:\\PICS\\Mix.Eps)\r\n"), std::string::npos);
    EXPECT_TRUE(file == EpsfReference(FromRun(r, false, false, "c:\\PICS\\Mix.Eps")));
}

TEST(EpsfE2E, OverwriteQuestion) {
    REQUIRE_MENUS();
    TempDir dir;
    const std::vector<std::uint8_t> old = {'o', 'l', 'd', '\r', '\n'};
    WriteFileBytes(dir / "OLD.EPS", old);
    // Anything but Y: the tone question again, the old file untouched.
    HeadlessResult no = RunHeadless("mscnOLD.EPS<ret>n", kClock, dir.path());
    ASSERT_EQ(no.process.exit_code, 0) << no.process.err;
    EXPECT_EQ(no.TextAt(2, 3, 12), "  COLOR SAVE");
    EXPECT_EQ(no.TextAt(7, 3, 8), " Normal ");
    EXPECT_EQ(ReadFileBytes(dir / "OLD.EPS"), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OLD.EPS"});
    // Y replaces it.
    HeadlessResult yes = RunHeadless("mscnOLD.EPS<ret>y", kClock, dir.path());
    ASSERT_EQ(yes.process.exit_code, 0) << yes.process.err;
    EXPECT_EQ(yes.TextAt(17, 3, 15), " EPSF File Made");
    EXPECT_TRUE(ReadFileText(dir / "OLD.EPS") ==
                EpsfReference(FromRun(yes, true, false, "OLD.EPS")));
}

TEST(EpsfE2E, FullDiskReportsTheErrorAndKeepsTheOlderFile) {
    REQUIRE_MENUS();
    // Different limits let the failure strike at different stages of writing; the outcome must be
    // the same for each.
    for (const char* room : {"0", "4000", "30000"}) {
        SCOPED_TRACE(room);
        TempDir dir;
        // The zero and 0xFF bytes make the later comparison sensitive to any text handling of the
        // old contents.
        const std::vector<std::uint8_t> old = {'%', '!', 'P', 'S', '\r', '\n', 0, 0xFF};
        WriteFileBytes(dir / "KEEP.EPS", old);
        // The y accepts the overwrite, so the old file survives because the write failed and not
        // because the question was declined.
        HeadlessResult r = RunHeadless("msbnKEEP.EPS<ret>y",
                                       With(kClock, {"--disk-full-after", room}), dir.path());
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_EQ(r.TextAt(16, 3, 13), " Write Error!");
        EXPECT_EQ(r.TextAt(17, 3, 15), "Press Space !! ");
        // A successful export shows its "And Saved OK!!!" line here, so blanks prove that no
        // success message appears along with the error.
        EXPECT_EQ(r.TextAt(18, 3, 16), std::string(16, ' '));
        EXPECT_EQ(ReadFileBytes(dir / "KEEP.EPS"), old);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"KEEP.EPS"});
    }
}

TEST(EpsfE2E, FileThatCannotBeCreated) {
    REQUIRE_MENUS();
    TempDir dir;
    // A.EPS does not exist yet, so no overwrite question comes up and the script needs no y.
    HeadlessResult r =
        RunHeadless("msbnA.EPS<ret>", With(kClock, {"--fail-open", "1"}), dir.path());
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    EXPECT_EQ(r.TextAt(16, 3, 14), "FileOpenError!");
    EXPECT_EQ(r.TextAt(17, 3, 14), "Press Space !!");
    EXPECT_EQ(r.ColourAt(16, 3), 14);
    EXPECT_TRUE(Names(dir.path()).empty());
}

}  // namespace
}  // namespace orvane::test
