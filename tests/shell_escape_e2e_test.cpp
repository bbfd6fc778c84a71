// SPDX-License-Identifier: MIT
// The shell escape through the real binary (M D D) with SHELL set to scripts of the test's own:
// a complete picture and an interrupted calculation come back, the snapshot "c:\tmp.orv" stays
// on disk, a snapshot lost in the shell or a shell that cannot start, and every failure path
// reached through --fail-alloc, --fail-open, --disk-full-after and --fail-graphics-from.
//
// Numbering in a run of "mdd" on the default picture: allocations 1 and 2 are the first turn's
// buffers, 3 the screen copy, 4 the row buffer of the copy into the snapshot, 5 to 7 the
// screen block, iteration buffer and row buffer of the return; opens 1 the spill file, 2 the
// snapshot, 3 the spill file read back, 4 the snapshot on return.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/copies.h"
#include "support/picture_fixture.h"
#include "support/reference_header.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kScreenBlock = 114004;
constexpr int kMark = 2;  // mark_colour

std::string Snapshot(const std::string& dir) {
    return DriveC(dir) + "/tmp.orv";
}

// The shell scripts of these tests. Each leaves a file "ran" in the directory of the run, so a
// test can tell whether the shell was started at all.
class Shells {
  public:
    Shells() {
        Write("exit0", "exit 0");
        // What the user sees in drive C while the shell runs.
        Write("lister", "ls \"$XDG_DATA_HOME/orvane/drive_c\" > during\nexit 0");
        Write("deleter", "rm \"$XDG_DATA_HOME/orvane/drive_c/tmp.orv\"\nexit 0");
        Write("replacer", "echo 'not a picture' > \"$XDG_DATA_HOME/orvane/drive_c/tmp.orv\"");
        Write("killed", "kill -9 $$");
    }
    std::string Env(const std::string& name) const { return "SHELL=" + dir_ / name; }

  private:
    void Write(const std::string& name, const std::string& body) {
        const std::string path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n[ \"$1\" = -i ] && touch ran\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
    }
    TempDir dir_;
};

// Runs `keys` in `dir` with the shell `shell_env` ("SHELL=...").
HeadlessResult Escape(const std::string& keys, const std::string& dir, const std::string& shell_env,
                      const std::vector<std::string>& options = {}) {
    return RunHeadless(keys, options, dir, {shell_env});
}

// Two runs end in the same picture and calculation: screen, panel texts and colours, the
// iteration buffer and every state field but the bell count and write_pos (a load points it at
// the start of the new buffer; the engine sets it from resume_index when it goes on).
void ExpectSameEnd(const HeadlessResult& r, const HeadlessResult& ref) {
    EXPECT_TRUE(r.screen == ref.screen) << "screens differ";
    EXPECT_EQ(r.text, ref.text);
    EXPECT_EQ(r.text_colours, ref.text_colours);
    ASSERT_TRUE(r.iter_held);
    EXPECT_TRUE(r.iter == ref.iter) << "iteration buffers differ";
    EXPECT_EQ(r.state.size(), ref.state.size());
    for (const auto& [name, value] : ref.state) {
        if (name == "bells" || name == "write_pos") continue;
        const auto it = r.state.find(name);
        EXPECT_TRUE(it != r.state.end() && it->second == value) << name << " should be " << value;
    }
}

class ShellEscapeE2E : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { plain_ = new HeadlessResult(RunHeadless("")); }
    static void TearDownTestSuite() { delete plain_; }
    // The default picture, calculated once without any command.
    static const HeadlessResult& Plain() { return *plain_; }
    Shells shells;

  private:
    static HeadlessResult* plain_;
};
HeadlessResult* ShellEscapeE2E::plain_ = nullptr;

TEST_F(ShellEscapeE2E, CompletePictureComesBackAsItWas) {
    TempDir dir;
    // An earlier snapshot is replaced.
    fs::create_directories(DriveC(dir.path()));
    WriteFileBytes(Snapshot(dir.path()), {9, 9, 9});
    HeadlessResult r = Escape("mdd", dir.path(), shells.Env("lister"));
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    EXPECT_TRUE(FileExists(dir / "ran"));
    // While the shell ran, the snapshot was there and the spill file gone.
    EXPECT_EQ(ReadFileText(dir / "during"), "tmp.orv\n");
    ExpectSameEnd(r, Plain());
    // Nothing recalculated: the picture's bell and the return's.
    EXPECT_EQ(Plain().state.at("bells"), 1);
    EXPECT_EQ(r.state["bells"], 2);
    EXPECT_EQ(r.process.out, "\a\a");
    EXPECT_EQ(r.process.err, "");

    // The snapshot stays: the image file a save of this picture writes, byte for byte.
    const std::vector<std::uint8_t> snapshot = ReadFileBytes(Snapshot(dir.path()));
    ASSERT_EQ(snapshot.size(), 187 + kScreenBlock + 14400);
    EXPECT_EQ(std::string(snapshot.begin(), snapshot.begin() + 25),
              std::string("Orvane Image Version 1.1\0", 25));
    EXPECT_EQ(ReadI16(snapshot, 154), 120);  // row
    EXPECT_EQ(ReadI16(snapshot, 161), 1);    // calc_done
    EXPECT_EQ(ReadI32(snapshot, 183), static_cast<std::int32_t>(kScreenBlock));
    EXPECT_TRUE(std::equal(snapshot.end() - 14400, snapshot.end(), r.iter.begin()));
    TempDir saver;
    HeadlessResult saved = RunHeadless("msmc:\\pic.orv<ret>", {}, saver.path());
    ASSERT_EQ(saved.process.exit_code, 0) << saved.process.err;
    EXPECT_TRUE(snapshot == ReadFileBytes(DriveC(saver.path()) + "/pic.orv"));
    EXPECT_EQ(DirectoryEntries(DriveC(dir.path())), std::vector<std::string>{"tmp.orv"});

    // A second escape writes it again over the first.
    HeadlessResult again = Escape("mddmdd", dir.path(), shells.Env("exit0"));
    ExpectSameEnd(again, Plain());
    EXPECT_EQ(again.state["bells"], 3);
    EXPECT_TRUE(ReadFileBytes(Snapshot(dir.path())) == snapshot);
}

TEST_F(ShellEscapeE2E, InterruptedCalculationGoesOnAfterTheShell) {
    const struct {
        const char* what;
        std::string setup;  // keys that choose the picture (after stopping the default one)
        int stopped_at;     // samples calculated when the shell escape starts
    } cases[] = {
        {"Mandelbrot, fixed point", "", 500},
        {"Julia, fixed point", "<after 1>a<right><ret>", 500},
        // CALC alone starts no new image: the default one goes on in floating point.
        {"Mandelbrot, fixed then floating point", "<after 1>a<down><right><ret>", 501},
        {"Julia, floating point", "<after 1>a<right><down><right><ret>", 500},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Stopped after 500 samples: row 5, column 21.
        const HeadlessResult straight = RunHeadless(k.setup);
        const HeadlessResult resumed = RunHeadless(k.setup + "<after 500><sp>");
        ASSERT_EQ(resumed.process.exit_code, 0) << resumed.process.err;
        TempDir dir;
        HeadlessResult r = Escape(k.setup + "<after 500>mdd", dir.path(), shells.Env("exit0"));
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_TRUE(FileExists(dir / "ran"));
        // The same end as a resume without the shell, the one run left undrawn included, and
        // the counts of a calculation never stopped.
        ExpectSameEnd(r, resumed);
        EXPECT_TRUE(r.iter == straight.iter);
        EXPECT_EQ(r.state["bells"], resumed.state.at("bells") + 1);
        EXPECT_EQ(r.state["resume_index"], k.stopped_at);
        EXPECT_EQ(r.state["pixel_count"], 14400);
        // The snapshot holds the picture as it was left: five rows, unfinished.
        const std::vector<std::uint8_t> snapshot = ReadFileBytes(Snapshot(dir.path()));
        ASSERT_EQ(snapshot.size(), 187 + kScreenBlock + 5 * 120);
        EXPECT_EQ(ReadI16(snapshot, 154), 5);
        EXPECT_EQ(ReadI16(snapshot, 161), 0);
        EXPECT_EQ(ReadI16(snapshot, 171), k.stopped_at - 4 * 120 + 1);  // resume_col
        EXPECT_EQ(ReadI32(snapshot, 175), k.stopped_at);                // pixel_count
    }
}

TEST_F(ShellEscapeE2E, SnapshotLostInTheShellMeansANewCalculation) {
    const struct {
        const char* shell;
        const char* message;
    } cases[] = {{"deleter", "FileOpenError!"}, {"replacer", "No Image File!!"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shell);
        TempDir dir;
        HeadlessResult at = Escape("mdd", dir.path(), shells.Env(k.shell));
        ASSERT_EQ(at.process.exit_code, 0) << at.process.err;
        EXPECT_TRUE(FileExists(dir / "ran"));
        const std::vector<std::pair<int, std::string>> rows = {
            {2, "  DOS EXIT"},      {12, " Now Loading"},    {13, " TMP.ORV File."},
            {14, " This Can Take"}, {15, " Some Time !!!!"}, {16, k.message},
            {17, "Press Space !!"}, {27, " Orvane"},         {28, " Orvane Project"}};
        for (const auto& [row, text] : rows) {
            EXPECT_EQ(at.TextAt(row, 3, static_cast<int>(text.size())), text) << row;
            EXPECT_EQ(at.ColourAt(row, 3), kMark) << row;
        }
        EXPECT_EQ(at.state["bells"], 2);
        EXPECT_FALSE(at.iter_held);

        // After the key the picture is calculated from its first sample: stopped again after 100
        // samples and finished, it is the picture of a run never stopped.
        HeadlessResult after = Escape("mdd<sp><after 100><sp>", dir.path(), shells.Env(k.shell));
        ASSERT_EQ(after.process.exit_code, 0) << after.process.err;
        EXPECT_EQ(after.state["resume_index"], 100);
        EXPECT_EQ(after.state["bells"], 3);
        EXPECT_TRUE(after.iter == Plain().iter);
        EXPECT_EQ(after.state["calc_done"], 1);
    }
}

TEST_F(ShellEscapeE2E, ShellThatCannotStartIsReportedAndThePictureComesBack) {
    const struct {
        std::string shell_env;
        std::string reason;
        bool started;
    } cases[] = {
        {"SHELL=/nonexistent/orvane-shell", "No such file or directory", false},
        {shells.Env("killed"), "terminated by signal 9 (Killed)", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shell_env);
        TempDir dir;
        HeadlessResult r = Escape("mdd", dir.path(), k.shell_env);
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_EQ(FileExists(dir / "ran"), k.started);
        EXPECT_EQ(r.process.err, "DOS COMMAND Could Not Be Started: " + k.reason + "\n");
        // The picture's bell, the prompt (its key is the end of standard input), the return's bell.
        EXPECT_EQ(r.process.out, "\a\n Press Any Key To Resume !! \a");
        ExpectSameEnd(r, Plain());
        EXPECT_TRUE(FileExists(Snapshot(dir.path())));
    }
}

TEST_F(ShellEscapeE2E, DosMenuRefusesWhileTheSetupIsAltered) {
    // The reset's buffers cannot be had, so setup_altered stays set.
    TempDir dir;
    HeadlessResult r = Escape("mr<sp>md", dir.path(), shells.Env("exit0"), {"--fail-alloc", "3"});
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    EXPECT_EQ(r.TextAt(18, 3, 15), " Setup Altered,");
    EXPECT_EQ(r.TextAt(19, 3, 13), " Can't EXIT!!");
    EXPECT_EQ(r.TextAt(20, 3, 12), " Do ReCalc!!");
    // D at the refusal only acknowledges it (the next turn's buffers fail again and wait).
    r = Escape("mr<sp>mdd", dir.path(), shells.Env("exit0"), {"--fail-alloc", "3,5"});
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    EXPECT_EQ(r.TextAt(17, 3, 16), " Not Enough Mem.");
    EXPECT_FALSE(FileExists(dir / "ran"));
    EXPECT_FALSE(fs::exists(DriveC(dir.path())));
}

TEST_F(ShellEscapeE2E, FailurePathsThroughTheFaultOptions) {
    const std::string kFull = std::to_string(14400 + 187 + kScreenBlock + 100);
    const struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::pair<int, std::string>> rows;  // text row, text from column 3
        double bells_at;                                // at the message's key
        std::string keys_after;                         // acknowledging it (and the quit panel)
        bool shell_runs;
        bool recalculated;  // the picture was given up and calculated anew
        bool spill_stays;
    } cases[] = {
        {"spill file",
         {"--fail-open", "1"},
         {{2, "  DOS ENTER"}, {16, "FileOpenError!"}, {17, "Press Space !!"}},
         1,
         "<sp>",
         false,
         false,
         false},
        {"screen copy",
         {"--fail-alloc", "3"},
         {{2, "  DOS ENTER"},
          {16, "Not Enough       "},
          {17, "Mem. For Image   "},
          {18, "Buffer Save!!!   "},
          {19, "Tries To Restore!"}},
         2,
         "<sp>",
         false,
         false,
         false},
        {"snapshot created",
         {"--fail-open", "2"},
         {{2, "  DOS ENTER"},
          {12, " Now Making     "},
          {13, " TMP.ORV File.  "},
          {14, " This Can Take  "},
          {15, " Some Time !!!! "},
          {16, "FileOpenError!   "},
          {17, "Press Space !!   "}},
         1,
         "<sp>",
         false,
         false,
         false},
        {"snapshot written: full disk in the screen block",
         {"--disk-full-after", "20000"},
         {{2, "  DOS ENTER"}, {16, " Write Error!    "}, {17, "Press Space !!   "}},
         2,
         "<sp>",
         false,
         false,
         false},
        {"snapshot written: full disk in the rows",
         {"--disk-full-after", kFull},
         {{2, "  DOS ENTER"}, {16, " Write Error!    "}, {17, "Press Space !!   "}},
         2,
         "<sp>",
         false,
         false,
         false},
        {"spill file read back",
         {"--fail-open", "3"},
         {{2, "  DOS ENTER"},
          {16, "TmpFileError!    "},
          {17, "Press Space !!   "},
          {19, "Please Quit !!   "}},
         2,
         "<sp><sp>",
         false,
         true,
         true},
        {"row buffer of the copy",
         {"--fail-alloc", "4"},
         {{2, "  DOS ENTER"},
          {16, "TmpFileError!    "},
          {17, "Press Space !!   "},
          {19, "Please Quit !!   "}},
         2,
         "<sp><sp>",
         false,
         true,
         true},
        {"snapshot opened on return",
         {"--fail-open", "4"},
         {{2, "  DOS EXIT"}, {16, "FileOpenError!"}, {17, "Press Space !!"}},
         2,
         "<sp>",
         true,
         true,
         false},
        {"screen block on return",
         {"--fail-alloc", "5"},
         {{2, "  DOS EXIT"},
          {16, "Not Enough       "},
          {17, "Mem. For Image   "},
          {18, "Buffer Load!!!   "},
          {19, "Press Space!!   "}},
         2,
         "<sp>",
         true,
         true,
         false},
        {"iteration buffer on return",
         {"--fail-alloc", "6"},
         {{2, "  DOS EXIT"},
          {16, "Not Enough       "},
          {17, "Mem. For Iter   "},
          {18, "Buffer Load!!!   "},
          {19, "Press Space!!   "}},
         2,
         "<sp>",
         true,
         true,
         false},
        {"row buffer on return",
         {"--fail-alloc", "7"},
         {{2, "  DOS EXIT"}, {17, "Mem. For Iter   "}},
         2,
         "<sp>",
         true,
         true,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir at_dir, after_dir;
        // An earlier snapshot survives every failure before the new one is complete.
        for (const TempDir* d : {&at_dir, &after_dir}) {
            fs::create_directories(DriveC(d->path()));
            WriteFileBytes(Snapshot(d->path()), {9, 9, 9});
        }
        HeadlessResult at = Escape("mdd", at_dir.path(), shells.Env("exit0"), k.options);
        ASSERT_EQ(at.process.exit_code, 0) << at.process.err;
        for (const auto& [row, text] : k.rows) {
            EXPECT_EQ(at.TextAt(row, 3, static_cast<int>(text.size())), text) << row;
            EXPECT_EQ(at.ColourAt(row, 3), kMark) << row;
        }
        EXPECT_EQ(at.state["bells"], k.bells_at);
        EXPECT_EQ(FileExists(at_dir / "ran"), k.shell_runs);

        HeadlessResult after =
            Escape("mdd" + k.keys_after, after_dir.path(), shells.Env("exit0"), k.options);
        ASSERT_EQ(after.process.exit_code, 0) << after.process.err;
        EXPECT_EQ(FileExists(after_dir / "ran"), k.shell_runs);
        // The picture is whole either way; a recalculated one rang its bell once more.
        ExpectSameEnd(after, Plain());
        EXPECT_EQ(after.state["bells"], at.state["bells"] + (k.recalculated ? 1 : 0));
        std::vector<std::string> left = {"tmp.orv"};
        if (k.spill_stays) left.insert(left.begin(), "IT_TMP.TMP");
        EXPECT_EQ(DirectoryEntries(DriveC(after_dir.path())), left);
        const bool replaced = ReadFileBytes(Snapshot(after_dir.path())).size() > 3;
        EXPECT_EQ(replaced, k.shell_runs);
    }
}

TEST_F(ShellEscapeE2E, GraphicsModeLostOnReturnEndsTheProgram) {
    TempDir dir;
    HeadlessResult r =
        Escape("mdd", dir.path(), shells.Env("exit0"), {"--fail-graphics-from", "2"});
    EXPECT_EQ(r.process.exit_code, 0);
    EXPECT_TRUE(FileExists(dir / "ran"));
    EXPECT_EQ(r.process.out,
              "\a VGA mode is not supported on this PC !!! \n\aPress SpaceBar To Exit !!!");
    // The screen was cleared for the shell; the snapshot stays for a later load.
    EXPECT_EQ(std::count(r.screen.begin(), r.screen.end(), 0), 640 * 480);
    const std::vector<std::uint8_t> snapshot = ReadFileBytes(Snapshot(dir.path()));
    ASSERT_EQ(snapshot.size(), 187 + kScreenBlock + 14400);
    EXPECT_EQ(ReadI16(snapshot, 161), 1);
    EXPECT_EQ(DirectoryEntries(DriveC(dir.path())), std::vector<std::string>{"tmp.orv"});

    // The snapshot brings the picture back in a new run.
    HeadlessResult loaded = RunHeadless("<after 1>mlmc:\\tmp.orv<ret><sp>", {}, dir.path());
    ASSERT_EQ(loaded.process.exit_code, 0) << loaded.process.err;
    EXPECT_TRUE(loaded.iter == Plain().iter);
    EXPECT_TRUE(loaded.screen == Plain().screen);

    // The same option at the first set reaches the start-up's message.
    HeadlessResult start = RunHeadless("", {"--fail-graphics-from", "1"});
    EXPECT_EQ(start.process.exit_code, 0);
    EXPECT_EQ(start.process.out,
              " VGA mode is not supported on this PC !!! \n\aPress SpaceBar To Exit !!!");
}

}  // namespace
}  // namespace orvane::test
