// SPDX-License-Identifier: MIT
// Files that hold whatever happens, through the real binary: two copies of the program on one
// drive folder with their moments of overlap forced by the test-only pause (--pause-at,
// --pause-file), a file that changes between the reads of a load, FIFOs, directories, devices
// and symbolic links as names, a write-protected target, the order in which a save reaches the
// disk (seen by strace), and a kill -9 at each step of a save.
//
// A paused run creates its pause file and waits until the test removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/copies.h"
#include "support/picture_fixture.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialSave = "<after 700>msmc:\\pic.orv<ret>";

// The file a lone run of `keys` saves as c:\pic.orv.
std::vector<std::uint8_t> SavedAlone(const std::string& keys) {
    TempDir dir;
    RunHeadless(keys, {}, dir.path());
    return ReadFileBytes(DriveC(dir.path()) + "/pic.orv");
}

class FileRacesE2E : public PlainPictureSuite {};

// Copy A parks its rows and stops; copy B saves meanwhile. B must not take A's spill file: it is
// refused as when the spill file cannot be created, and keeps its picture; A's file holds A's
// picture. Then B saves again and succeeds.
TEST_F(FileRacesE2E, TwoSavesWhileOneHoldsTheSpillFile) {
    const std::vector<std::uint8_t> own_a = SavedAlone(std::string(kPartialSave) + "<sp>");
    TempDir dir;
    const std::string pause = dir / "paused";
    BackgroundRun a(std::string(kPartialSave) + "<sp>", PauseAt("spill-written", pause),
                    dir.path());
    ASSERT_TRUE(WaitForFile(pause));

    HeadlessResult b = RunHeadless("msmc:\\b.orv<ret>", {}, dir.path());
    EXPECT_EQ(b.TextAt(16, 3, 14), "FileOpenError!");
    EXPECT_EQ(b.TextAt(17, 3, 14), "Press Space !!");
    EXPECT_FALSE(FileExists(DriveC(dir.path()) + "/b.orv"));
    ExpectSamePicture(b, Plain());

    fs::remove(pause);
    HeadlessResult ra = a.Join();
    ASSERT_EQ(ra.process.exit_code, 0) << ra.process.err;
    EXPECT_TRUE(ReadFileBytes(DriveC(dir.path()) + "/pic.orv") == own_a) << "A's file is not A's";

    HeadlessResult again = RunHeadless("msmc:\\b.orv<ret>", {}, dir.path());
    EXPECT_EQ(again.TextAt(18, 3, 16), " And Saved OK!!!");
    EXPECT_TRUE(ReadFileBytes(DriveC(dir.path()) + "/b.orv") == SavedAlone("msmc:\\pic.orv<ret>"));
}

// Both copies save under one name, A stopped after its file is on the disk and before it takes
// the name: each report is true when it is made, and the name ends holding one whole picture.
TEST_F(FileRacesE2E, TwoSavesUnderOneNameEachWhole) {
    const std::vector<std::uint8_t> own_a = SavedAlone(std::string(kPartialSave) + "<sp>");
    const std::vector<std::uint8_t> own_b = SavedAlone("msmc:\\pic.orv<ret>");
    ASSERT_FALSE(own_a == own_b);
    TempDir dir;
    const std::string pause = dir / "paused";
    BackgroundRun a(kPartialSave, PauseAt("commit-synced", pause), dir.path());
    ASSERT_TRUE(WaitForFile(pause));
    HeadlessResult b = RunHeadless("msmc:\\pic.orv<ret>", {}, dir.path());
    EXPECT_EQ(b.TextAt(18, 3, 16), " And Saved OK!!!");
    EXPECT_TRUE(ReadFileBytes(DriveC(dir.path()) + "/pic.orv") == own_b);
    fs::remove(pause);
    HeadlessResult ra = a.Join();
    EXPECT_EQ(ra.TextAt(18, 3, 16), " And Saved OK!!!");
    EXPECT_TRUE(ReadFileBytes(DriveC(dir.path()) + "/pic.orv") == own_a);
    EXPECT_EQ(DirectoryEntries(DriveC(dir.path())), std::vector<std::string>{"pic.orv"});
}

// A is in its shell; B's escape does not leave (the snapshot is A's until A has read it back):
// the console says why, B keeps its picture. A comes back with its own picture.
TEST_F(FileRacesE2E, TwoEscapesEachComeBackWithTheirOwnPicture) {
    TempDir shells;
    const std::string exit0 = WriteShell(shells.path(), "exit0", "exit 0");
    TempDir alone;
    const HeadlessResult own_a =
        RunHeadless("<after 700>mdd", {}, alone.path(), {"SHELL=" + exit0});
    fs::remove(shells / "exit0.ran");

    TempDir dir;
    BackgroundRun a("<after 700>mdd", {}, dir.path(), {"SHELL=" + WriteWaitingShell(dir.path())});
    ASSERT_TRUE(WaitForFile(dir / "in_shell"));

    HeadlessResult b = RunHeadless("mdd", {}, dir.path(), {"SHELL=" + exit0});
    ASSERT_EQ(b.process.exit_code, 0) << b.process.err;
    EXPECT_EQ(b.process.err,
              "DOS COMMAND Could Not Be Started: another Orvane is using c:\\tmp.orv\n");
    EXPECT_NE(b.process.out.find("\n Press Any Key To Resume !! "), std::string::npos);
    EXPECT_FALSE(FileExists(shells / "exit0.ran")) << "B's shell ran";
    ExpectSamePicture(b, Plain());

    std::ofstream(dir / "leave_shell");
    HeadlessResult ra = a.Join();
    ASSERT_EQ(ra.process.exit_code, 0) << ra.process.err;
    EXPECT_EQ(ra.process.err, "");
    ExpectSamePicture(ra, own_a);
    EXPECT_TRUE(ReadFileBytes(DriveC(dir.path()) + "/tmp.orv") ==
                ReadFileBytes(DriveC(alone.path()) + "/tmp.orv"));
}

// The file changes between the read of its header and the rest: refused as no image file, and
// the current picture, parameters and buffers are exactly as before.
TEST_F(FileRacesE2E, FileChangedDuringALoadIsRefusedAndNothingIsLost) {
    struct Case {
        const char* what;
        void (*change)(const std::string& file);
    } cases[] = {
        {"truncated", [](const std::string& f) { fs::resize_file(f, 187 + 50000); }},
        {"grown", [](const std::string& f) { std::ofstream(f, std::ios::app) << "more rows"; }},
        // A byte of the header, which was read already: the read of what follows cannot tell.
        {"rewritten in place, same length",
         [](const std::string& f) {
             std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file.put('\x55');
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        RunHeadless(std::string(kPartialSave) + "<sp>", {}, dir.path());
        const std::string file = DriveC(dir.path()) + "/pic.orv";
        const std::string pause = dir / "paused";
        BackgroundRun loader("mlmc:\\pic.orv<ret>", PauseAt("load-header-read", pause), dir.path());
        ASSERT_TRUE(WaitForFile(pause));
        k.change(file);
        fs::remove(pause);
        HeadlessResult r = loader.Join();
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_EQ(r.TextAt(16, 3, 15), "No Image File!!");
        ExpectSamePicture(r, Plain());
    }
    // Left alone meanwhile, or only touched (its time stamp changed, not a byte), the file loads.
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched" : "left alone");
        TempDir dir;
        RunHeadless(std::string(kPartialSave) + "<sp>", {}, dir.path());
        const std::string file = DriveC(dir.path()) + "/pic.orv";
        const std::string pause = dir / "paused";
        BackgroundRun loader("mlmc:\\pic.orv<ret>", PauseAt("load-header-read", pause), dir.path());
        ASSERT_TRUE(WaitForFile(pause));
        if (touched) {
            fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
        }
        fs::remove(pause);
        EXPECT_EQ(loader.Join().TextAt(18, 3, 13), " Loaded OK!!!");
    }
}

// Names that are not regular files: opened without waiting and refused as open failures; a
// symbolic link to a regular file is read and written through.
TEST_F(FileRacesE2E, FifoDirectoryDeviceAndLinkAsNames) {
    struct Case {
        const char* what;
        const char* keys;
        int row;
        const char* text;
    } cases[] = {
        {"load a FIFO", "mlmc:\\fifo.orv<ret>", 16, "FileOpenError!"},
        {"load a directory", "mlmc:\\dir.orv<ret>", 16, "FileOpenError!"},
        {"load a device", "mlmc:\\zero.orv<ret>", 16, "FileOpenError!"},
        {"load a link to a FIFO", "mlmc:\\tofifo.orv<ret>", 16, "FileOpenError!"},
        {"save over a FIFO", "msmc:\\fifo.orv<ret>y", 16, "FileOpenError!   "},
        {"save over a directory", "msmc:\\dir.orv<ret>y", 16, "FileOpenError!   "},
        {"save over a device", "msmc:\\null.orv<ret>y", 16, "FileOpenError!   "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string c = DriveC(dir.path());
        fs::create_directories(c + "/dir.orv");
        ASSERT_EQ(::mkfifo((c + "/fifo.orv").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", c + "/zero.orv");
        fs::create_symlink("/dev/null", c + "/null.orv");
        fs::create_symlink("fifo.orv", c + "/tofifo.orv");
        HeadlessResult r = RunHeadless(k.keys, {}, dir.path());
        ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
        EXPECT_EQ(r.TextAt(k.row, 3, static_cast<int>(std::string(k.text).size())), k.text);
        // After the key the picture is as it was (a save brings its rows back then).
        ExpectSamePicture(RunHeadless(std::string(k.keys) + "<sp>", {}, dir.path()), Plain());
        EXPECT_TRUE(fs::is_fifo(c + "/fifo.orv"));
        EXPECT_TRUE(fs::is_directory(c + "/dir.orv"));
        EXPECT_TRUE(fs::is_symlink(c + "/null.orv"));
        EXPECT_EQ(DirectoryEntries(c), (std::vector<std::string>{"dir.orv", "fifo.orv", "null.orv",
                                                                 "tofifo.orv", "zero.orv"}));
    }

    // A link to a regular file: the file it leads to is replaced, the link stays.
    TempDir dir;
    const std::string c = DriveC(dir.path());
    fs::create_directories(c + "/pics");
    WriteFileBytes(c + "/pics/real.orv", {1, 2, 3});
    fs::create_symlink("pics/real.orv", c + "/link.orv");
    HeadlessResult r = RunHeadless("msmc:\\link.orv<ret>y", {}, dir.path());
    EXPECT_EQ(r.TextAt(18, 3, 16), " And Saved OK!!!");
    EXPECT_TRUE(fs::is_symlink(c + "/link.orv"));
    EXPECT_TRUE(ReadFileBytes(c + "/pics/real.orv") == SavedAlone("msmc:\\pic.orv<ret>"));
    EXPECT_EQ(DirectoryEntries(c), (std::vector<std::string>{"link.orv", "pics"}));
    EXPECT_EQ(DirectoryEntries(c + "/pics"), std::vector<std::string>{"real.orv"});
    HeadlessResult loaded = RunHeadless("mlmc:\\link.orv<ret>", {}, dir.path());
    EXPECT_EQ(loaded.TextAt(18, 3, 13), " Loaded OK!!!");
}

// The shell replaced the snapshot by a FIFO: the return does not hang; it fails to open it, and
// the picture is calculated anew.
TEST_F(FileRacesE2E, SnapshotReplacedByAFifoInTheShell) {
    TempDir dir;
    const std::string shell = WriteShell(dir.path(), "fifo_maker",
                                         "rm \"$XDG_DATA_HOME/orvane/drive_c/tmp.orv\"; mkfifo "
                                         "\"$XDG_DATA_HOME/orvane/drive_c/tmp.orv\"");
    HeadlessResult r = RunHeadless("mdd", {}, dir.path(), {"SHELL=" + shell});
    ASSERT_EQ(r.process.exit_code, 0) << r.process.err;
    EXPECT_EQ(r.TextAt(16, 3, 14), "FileOpenError!");
    // After the key the picture is calculated anew.
    HeadlessResult after = RunHeadless("mdd<sp>", {}, dir.path(), {"SHELL=" + shell});
    ExpectSamePicture(after, Plain());
}

// A target we may not write is not replaced, as a plain create would have failed; a target we
// may write keeps its mode and group.
TEST_F(FileRacesE2E, WriteProtectedTargetAndKeptModeAndGroup) {
    TempDir dir;
    const std::string c = DriveC(dir.path());
    fs::create_directories(c);
    const std::vector<std::uint8_t> old = {7, 7, 7};
    WriteFileBytes(c + "/ro.orv", old);
    ::chmod((c + "/ro.orv").c_str(), 0444);
    std::vector<std::string> args = {"--headless", "--keys", "msmc:\\ro.orv<ret>y", "--text",
                                     dir / "t.txt"};
    std::vector<std::string> args_on = {"--headless", "--keys", "msmc:\\ro.orv<ret>y<sp>"};
    std::string binary = ORVANE_BINARY;
    if (::geteuid() == 0) {
        // Root writes anything; the test runs the program as an ordinary user.
        if (!FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            ::lchown(e.path().c_str(), 65534, 65534);
        ::chown(dir.path().c_str(), 65534, 65534);
        for (auto* a : {&args, &args_on})
            a->insert(a->begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", binary});
        binary = "/usr/bin/setpriv";
    }
    const std::vector<std::string> env = {"HOME=" + dir.path(),
                                          "XDG_DATA_HOME=" + dir.path() + "/data"};
    ProcessResult p = RunProcess(binary, args, dir.path(), "", env);
    ASSERT_EQ(p.exit_code, 0) << p.err;
    const std::string text = ReadFileText(dir / "t.txt");
    EXPECT_NE(text.find("FileOpenError!"), std::string::npos) << text;
    EXPECT_EQ(text.find("Saved OK"), std::string::npos) << text;
    EXPECT_TRUE(ReadFileBytes(c + "/ro.orv") == old);
    ASSERT_EQ(RunProcess(binary, args_on, dir.path(), "", env).exit_code, 0);
    EXPECT_TRUE(ReadFileBytes(c + "/ro.orv") == old);
    EXPECT_EQ(DirectoryEntries(c), std::vector<std::string>{"ro.orv"});

    if (::geteuid() != 0) return;  // only root can give the file another group
    TempDir dir2;
    const std::string c2 = DriveC(dir2.path());
    fs::create_directories(c2);
    WriteFileBytes(c2 + "/pic.orv", old);
    ASSERT_EQ(::chown((c2 + "/pic.orv").c_str(), 0, 100), 0);
    ::chmod((c2 + "/pic.orv").c_str(), 0604);
    HeadlessResult r = RunHeadless("msmc:\\pic.orv<ret>y", {}, dir2.path());
    EXPECT_EQ(r.TextAt(18, 3, 16), " And Saved OK!!!");
    struct stat st;
    ASSERT_EQ(::stat((c2 + "/pic.orv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_gid, 100u);
}

// The order in which a replacing write reaches the disk, as the system calls show it: the file
// is synced before it is renamed over its name, and the folder after the rename. For the image
// file, an EPSF export and the snapshot.
TEST_F(FileRacesE2E, FileSyncedBeforeTheRenameAndTheFolderAfter) {
    if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    TempDir shells;
    const std::string exit0 = WriteShell(shells.path(), "exit0", "exit 0");
    struct Case {
        const char* keys;
        const char* name;
    } cases[] = {
        {"msmc:\\pic.orv<ret>", "pic.orv"},
        {"msbnc:\\grey.eps<ret>", "grey.eps"},
        {"mdd", "tmp.orv"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string log = dir / "calls";
        ProcessResult p = RunProcess(
            "/usr/bin/strace",
            {"-f", "-y", "-qq", "-o", log, "-e",
             "trace=fsync,fdatasync,linkat,rename,renameat,renameat2", ORVANE_BINARY, "--headless",
             "--keys", k.keys},
            dir.path(), "",
            // LeakSanitizer cannot run under a tracer; the sanitized build runs without it here.
            {"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path() + "/data", "SHELL=" + exit0,
             "ASAN_OPTIONS=detect_leaks=0"});
        if (p.exit_code != 0 && p.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot trace here: " << p.err;
        ASSERT_EQ(p.exit_code, 0) << p.err;
        const std::string drive = DriveC(dir.path());
        const std::string target = drive + "/" + k.name;
        int file_sync = -1, rename = -1, folder_sync = -1, line_no = 0;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line); ++line_no) {
            const bool sync = line.find(" fsync(") != std::string::npos ||
                              line.find(" fdatasync(") != std::string::npos;
            if (sync && line.find("<" + drive + "/") != std::string::npos &&
                line.find("IT_TMP") == std::string::npos && file_sync < 0) {
                file_sync = line_no;
            }
            if (line.find("rename") != std::string::npos &&
                line.find("\"" + target + "\"") != std::string::npos) {
                rename = line_no;
            }
            if (sync && line.find("<" + drive + ">") != std::string::npos && rename >= 0 &&
                folder_sync < 0) {
                folder_sync = line_no;
            }
        }
        EXPECT_GE(file_sync, 0) << ReadFileText(log);
        EXPECT_GT(rename, file_sync) << ReadFileText(log);
        EXPECT_GT(folder_sync, rename) << ReadFileText(log);
    }
}

// A kill -9 at each step of a save: the user's file is the old one or the new one, whole; what
// the killed run left is our own litter, which the next save in the folder removes once it is a
// minute old (younger, it may be another copy's save in progress).
TEST_F(FileRacesE2E, KilledAtEachStepOfASave) {
    const std::vector<std::uint8_t> old_file = SavedAlone(std::string(kPartialSave) + "<sp>");
    const std::vector<std::uint8_t> new_file = SavedAlone("msmc:\\pic.orv<ret>");
    struct Case {
        const char* point;
        bool renamed;
        std::size_t litter;  // entries beside pic.orv
    } cases[] = {
        {"spill-written", false, 1},  // c:\IT_TMP.TMP
        {"commit-synced", false, 0},  // the new file has no name yet
        {"commit-named", false, 1},   // .orvane-tmp-pic.orv-XXXXXX
        {"commit-renamed", true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.point);
        TempDir dir;
        const std::string c = DriveC(dir.path());
        fs::create_directories(c);
        WriteFileBytes(c + "/pic.orv", old_file);
        const std::string pause = dir / "paused";
        std::vector<std::string> args = {"--headless", "--keys", "msmc:\\pic.orv<ret>y",
                                         "--pause-at", k.point,  "--pause-file",
                                         pause};
        std::vector<std::string> envs =
            MergedEnvironment({"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path() + "/data"});
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0) _exit(126);
            ExecChild(ORVANE_BINARY, args, envs);
        }
        const bool paused = WaitForFile(pause);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(paused);

        EXPECT_TRUE(ReadFileBytes(c + "/pic.orv") == (k.renamed ? new_file : old_file));
        std::vector<std::string> litter = DirectoryEntries(c);
        litter.erase(std::find(litter.begin(), litter.end(), "pic.orv"));
        EXPECT_EQ(litter.size(), k.litter) << (litter.empty() ? "" : litter[0]);

        // A young temporary file stays: it may be another copy's.
        HeadlessResult next = RunHeadless("msmc:\\pic.orv<ret>y", {}, dir.path());
        EXPECT_EQ(next.TextAt(18, 3, 16), " And Saved OK!!!");
        EXPECT_TRUE(ReadFileBytes(c + "/pic.orv") == new_file);
        std::vector<std::string> left = DirectoryEntries(c);
        std::erase(left, "pic.orv");
        for (const std::string& name : left) {
            EXPECT_EQ(name.rfind(".orvane-tmp-pic.orv-", 0), 0u) << name;
            // Two minutes old: the next save removes it.
            fs::last_write_time(c + "/" + name,
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
        RunHeadless("msmc:\\pic.orv<ret>y", {}, dir.path());
        EXPECT_EQ(DirectoryEntries(c), std::vector<std::string>{"pic.orv"});
        EXPECT_TRUE(ReadFileBytes(c + "/pic.orv") == new_file);
    }
}

}  // namespace
}  // namespace orvane::test
