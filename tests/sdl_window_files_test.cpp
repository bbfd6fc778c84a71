// SPDX-License-Identifier: MIT
// The window's files in process: window.conf's reader against damaged and hostile texts, the
// pictures directory from user-dirs.dirs, and screenshots that never replace a file, get the
// next free name within one second, and leave nothing behind when they cannot be saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless_platform.h"
#include "platform/screen.h"
#include "platform/sdl/screenshot_file.h"
#include "platform/sdl/user_dirs.h"
#include "platform/sdl/window_conf.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// One bad line refuses the whole text, and the good lines beside it are not kept. Missing keys are
// allowed, except that width and height must come together: neither gives 0 by 0, one alone is
// refused. Each key may appear once, and a number is digits only, with no sign, blank or carriage
// return. The limits are tested at 639 (refused), 640 by 480 and 32768 (both accepted).
TEST(WindowConf, ParsesOnlyWhatTheWindowWrites) {
    const struct {
        const char* name;
        // A std::string with an explicit length, so that the NUL case keeps its zero byte. Its 21
        // characters stop before the last newline, which the "no final newline" case shows is not
        // itself a reason to refuse.
        std::string text;
        // nullopt means the text was refused; WindowConf{} means it was accepted but set nothing,
        // as the empty text does.
        std::optional<WindowConf> expected;
    } cases[] = {
        {"as written", FormatWindowConf({900, 700, true}), WindowConf{900, 700, true}},
        {"maximised as written", FormatWindowConf({900, 700, false, true}),
         WindowConf{900, 700, false, true}},
        {"maximised and fullscreen", "width=900\nheight=700\nfullscreen=1\nmaximized=1\n",
         WindowConf{900, 700, true, true}},
        // What earlier versions wrote, before the maximised state was kept.
        {"without maximized",
         "# Orvane's window, written when it closes\nwidth=900\nheight=700\n"
         "fullscreen=0\n",
         WindowConf{900, 700, false, false}},
        {"maximized 2", "maximized=2\n", std::nullopt},
        {"empty", "", WindowConf{}},
        {"fullscreen alone", "fullscreen=1\n", WindowConf{0, 0, true}},
        {"no final newline", "width=640\nheight=480", WindowConf{640, 480, false}},
        {"smallest less one", "width=639\nheight=480\n", std::nullopt},
        {"largest", "width=32768\nheight=32768\n", WindowConf{32768, 32768, false}},
        {"overflow", "width=99999999999999999999\nheight=700\n", std::nullopt},
        {"negative", "width=-900\nheight=700\n", std::nullopt},
        {"plus sign", "width=+900\nheight=700\n", std::nullopt},
        {"blanks", "width = 900\nheight=700\n", std::nullopt},
        {"trailing garbage", "width=900x\nheight=700\n", std::nullopt},
        {"carriage return", "width=900\r\nheight=700\r\n", std::nullopt},
        {"half a size", "height=700\n", std::nullopt},
        {"twice", "width=900\nwidth=800\nheight=700\n", std::nullopt},
        {"fullscreen 2", "fullscreen=2\n", std::nullopt},
        {"unknown key", "scale=2\n", std::nullopt},
        {"no equals", "width\n", std::nullopt},
        {"NUL", std::string("width=900\0\nheight=700\n", 21), std::nullopt},
        {"too long", std::string(5000, '#'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseWindowConf(c.text), c.expected) << c.name;
}

TEST(WindowConf, WrittenThroughARenameAndReadBack) {
    TempDir dir;
    HeadlessPlatform platform({});
    // Neither a nor a/b exists yet, so the write has to make both folders first.
    const std::string path = dir / "a/b/window.conf";
    std::string error;
    ASSERT_TRUE(WriteWindowConf(platform, path, {1000, 800, false, true}, error)) << error;
    EXPECT_EQ(ReadWindowConf(platform, path), (WindowConf{1000, 800, false, true}));
    // A default-constructed directory_iterator is the end, so the distance counts the entries. A
    // temporary file left beside window.conf would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a/b"), fs::directory_iterator()), 1);
    // Where it cannot be written: the reason, and the directory as it was.
    std::ofstream(dir / "file") << "x";
    // "file" is a regular file, so no folder of that name can be made and the write must fail.
    EXPECT_FALSE(WriteWindowConf(platform, dir / "file/window.conf", {}, error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
    EXPECT_FALSE(ReadWindowConf(platform, dir / "missing"));
    // On Linux a directory can be opened for reading and only the read then fails, so a successful
    // open is not enough.
    EXPECT_FALSE(ReadWindowConf(platform, dir.path()));  // a directory
}

// A full disk or a file that cannot be created: the reason, and the older file as it was,
// with nothing beside it.
TEST(WindowConf, AFailedWriteKeepsTheOlderFile) {
    // Each plan gets a new folder and a new platform, so no fault or leftover file carries over
    // into the next round.
    for (const FaultPlan& faults :
         {FaultPlan{{}, {1}, -1}, FaultPlan{{}, {}, 0}, FaultPlan{{}, {}, 20}}) {
        TempDir dir;
        const std::string path = dir / "window.conf";
        const std::string older = FormatWindowConf({900, 700, false, false});
        // Written directly and not through the platform, so the planned faults cannot touch the
        // older file.
        std::ofstream(path) << older;
        HeadlessPlatform platform({}, faults);
        std::string error;
        EXPECT_FALSE(WriteWindowConf(platform, path, {1000, 800, true, true}, error));
        // With a start position of 0, rfind can match only at the beginning: the message must open
        // with the path the caller gave, followed by the reason.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_EQ(ReadFileText(path), older);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// The last assignment wins and leading blanks are skipped. The value must be quoted and either
// absolute or start with $HOME as a whole name, so $HOMEWORK does not count. A trailing slash is
// dropped; an escaped quote or a missing closing quote gives the empty string.
TEST(UserDirs, PicturesDirectoryFromUserDirsDirs) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n",
         "/srv/pics"},
        {"  XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/u/B"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u"},
        {"XDG_PICTURES_DIR=\"relative/pics\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/pics\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", ""},
        {"XDG_PICTURES_DIR=$HOME/unquoted\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PicturesDirectoryIn(c.text, "/home/u"), c.expected) << c.text;
    // Without a home directory $HOME cannot be expanded, and the answer is empty, not "/Bilder".
    EXPECT_EQ(PicturesDirectoryIn("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""), "");
}

TEST(Screenshot, NamesFollowTheTimeAndNeverReplaceAFile) {
    TempDir dir;
    Screen screen;
    screen.ClearWholeScreen();
    const std::string where = dir / "Pictures/Orvane";
    fs::create_directories(where);
    std::tm t{};
    // tm counts years from 1900 and months from 0, so month 11 is December and matches the 12 in
    // the file name.
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 9, t.tm_min = 5,
    t.tm_sec = 7, t.tm_isdst = -1;
    // mktime reads the fields as local time, so the expected 090507 holds in the time zone the
    // test runs in, provided the name is made from local time too.
    const std::time_t when = std::mktime(&t);
    // Takes the plain name for this second, so the two saves below must move on to -2 and then -3.
    std::ofstream(where + "/orvane-20261224-090507.png") << "keep me";
    HeadlessPlatform platform({});
    std::string name, error;
    ASSERT_TRUE(SaveScreenshot(platform, screen, where, when, name, error)) << error;
    EXPECT_EQ(name, "orvane-20261224-090507-2.png");
    ASSERT_TRUE(SaveScreenshot(platform, screen, where, when, name, error)) << error;
    EXPECT_EQ(name, "orvane-20261224-090507-3.png");
    EXPECT_EQ(ReadFileText(where + "/orvane-20261224-090507.png"), "keep me");
    // name now holds the second save's file, and the cleared screen is colour 0 in every pixel.
    EXPECT_EQ(ReadIndexedPng(where + "/" + name), std::vector<std::uint8_t>(640 * 480, 0));
    // The file that was there and the two screenshots; a leftover temporary file would be a
    // fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(where), fs::directory_iterator()), 3);
}

TEST(Screenshot, AFailureSaysWhyAndLeavesNothing) {
    TempDir dir;
    Screen screen;
    std::ofstream(dir / "Pictures") << "a file";
    HeadlessPlatform platform({});
    std::string name, error;
    EXPECT_FALSE(SaveScreenshot(platform, screen, dir / "Pictures/Orvane", 0, name, error));
    EXPECT_NE(error.find("Pictures"), std::string::npos) << error;
    // An empty folder name is refused and does not fall back to the current directory.
    EXPECT_FALSE(SaveScreenshot(platform, screen, "", 0, name, error));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The folders a screenshot makes are for pictures to be shown: the usual mode under the
// user's umask, as a file manager would make them, not a private 0700.
TEST(Screenshot, FoldersItMakesGetTheUsualMode) {
    // For example, 022 must give 0755, 077 gives 0700 and 002 gives 0775. A fixed mode would fail
    // at least two of the three.
    for (const mode_t mask : {022, 077, 002}) {
        TempDir dir;
        Screen screen;
        HeadlessPlatform platform({});
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // would leave the function and pass the changed mask on to later tests.
        const mode_t old_mask = ::umask(mask);
        std::string name, error;
        const bool saved =
            SaveScreenshot(platform, screen, dir / "Pictures/Orvane", 0, name, error);
        ::umask(old_mask);
        ASSERT_TRUE(saved) << error;
        for (const char* folder : {"Pictures", "Pictures/Orvane"}) {
            struct stat st {};
            ASSERT_EQ(::stat((dir / folder).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << folder << " under umask " << mask;
        }
    }
}

// Home is shortened to ~ only at a whole path component, so /home/user is not under /home/u. A
// trailing slash on HOME makes no difference, and a home of "/" shortens nothing.
TEST(UserDirs, FoldersAsTheUserWritesThem) {
    const struct {
        const char* home;
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/u", "/home/u/Pictures/Orvane", "~/Pictures/Orvane"},
        {"/home/u/", "/home/u/Pictures/Orvane", "~/Pictures/Orvane"},
        {"/home/u", "/home/u", "~"},
        {"/home/u", "/home/user/Pictures", "/home/user/Pictures"},
        {"/home/u", "/srv/pictures/Orvane", "/srv/pictures/Orvane"},
        {"/", "/Pictures/Orvane", "/Pictures/Orvane"},
    };
    // The loop changes HOME for the whole process, so the old value is kept here, including
    // whether it was set at all.
    const std::optional<std::string> home = HeadlessPlatform({}).GetEnv("HOME");
    for (const auto& c : cases) {
        ::setenv("HOME", c.home, 1);
        HeadlessPlatform platform({});
        // EXPECT and not ASSERT: a failing case must not skip the restoring of HOME below.
        EXPECT_EQ(AsTheUserWritesIt(platform, c.path), c.shown) << c.home << " " << c.path;
    }
    if (home) {
        ::setenv("HOME", home->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace
}  // namespace orvane::test
