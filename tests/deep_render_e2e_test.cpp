// SPDX-License-Identifier: MIT
// `orvane --render OUT.png --deep ...` as a user runs it: the PNG's colours and the counts file
// against the engine in process, the text chunk that --print-deep reads back, location files,
// bad texts and files with their messages and statuses, and Ctrl+C in every phase, which
// leaves no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/deep_render.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string DataFile(const std::string& name) {
    return std::string(ORVANE_SOURCE_DIR) + "/tests/data/deep/" + name;
}

std::vector<std::uint32_t> ReadCounts(const std::string& path) {
    const std::vector<std::uint8_t> b = ReadFileBytes(path);
    std::vector<std::uint32_t> counts(b.size() / 4);
    for (std::size_t k = 0; k < counts.size(); ++k)
        counts[k] = b[4 * k] | b[4 * k + 1] << 8 | b[4 * k + 2] << 16 |
                    static_cast<std::uint32_t>(b[4 * k + 3]) << 24;
    return counts;
}

TEST(DeepRender, ThePngAndTheCountsAreTheEnginesAndThePngNamesItsText) {
    const struct {
        std::string deep;  // a text, or a file of tests/data/deep
        int width, height;
    } cases[] = {
        {"-0.75,0.1,2.5,300", 50, 31},
        // An option of another room is carried to the PNG's text (colour= would colour the
        // picture).
        {"-1.25,0.004,1e3,2000,label=x", 7, 1},
        {"5e113.kfr", 40, 24},
        {"4e533.kfr", 16, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deep);
        TempDir dir;
        const bool file = c.deep.find(',') == std::string::npos;
        const std::string arg = file ? DataFile(c.deep) : c.deep;
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        ProcessResult run = RunProcess(ORVANE_BINARY,
                                       {"--render", "out.png", "--deep", arg, "--size", size,
                                        "--counts", "out.counts", "--threads", "3"},
                                       dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        DeepRequest request;
        request.text = file ? DeepLocation(c.deep) : Deep(c.deep);
        request.width = c.width, request.height = c.height;
        const DeepPicture picture = RenderDeepInProcess(request);
        EXPECT_EQ(ReadCounts(dir / "out.counts"), picture.n);
        int w = 0, h = 0;
        const std::vector<std::uint8_t> colours = ReadIndexedPng(dir / "out.png", &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (std::size_t k = 0; k < colours.size(); ++k)
            ASSERT_EQ(colours[k], picture.n[k] % 16) << k;
        ProcessResult printed = RunProcess(ORVANE_BINARY, {"--print-deep", "out.png"}, dir.path());
        EXPECT_EQ(printed.exit_code, 0) << printed.err;
        EXPECT_EQ(printed.out, FormatDeepText(request.text) + "\n");
    }
}

TEST(DeepRender, PrintDeepReadsLocationFilesAndTheirTextComesBackFromThePng) {
    TempDir dir;
    ProcessResult printed = RunProcess(ORVANE_BINARY, {"--print-deep", DataFile("1e50.kfr")});
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const DeepText t = DeepLocation("1e50.kfr");
    EXPECT_EQ(printed.out, FormatDeepText(t) + "\n");
    // A file holding a deep text, as --print-deep writes it, is a deep file too.
    WriteFileBytes(dir / "place.txt",
                   std::vector<std::uint8_t>(printed.out.begin(), printed.out.end()));
    ProcessResult again = RunProcess(ORVANE_BINARY, {"--print-deep", "place.txt"}, dir.path());
    EXPECT_EQ(again.out, printed.out);
    // A name with a drive letter is a file of that drive's folder, as --render --from takes it.
    fs::create_directories(dir / "data/orvane/drive_c");
    fs::copy_file(DataFile("1e50.kfr"), dir / "data/orvane/drive_c/place.kfr");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--print-deep", "c:\\PLACE.KFR"},
          std::vector<std::string>{"--render", "out.png", "--deep", "c:\\place.kfr", "--size",
                                   "8x4"}}) {
        ProcessResult run = RunProcess(ORVANE_BINARY, args, dir.path(), "",
                                       {"XDG_DATA_HOME=" + dir.path() + "/data"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
    }
    EXPECT_TRUE(FileExists(dir / "out.png"));
}

TEST(DeepRender, BadTextsAndFilesEndWithStatusTwoAndOneLine) {
    TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        WriteFileBytes(dir / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    write("nozoom.kfr", "Re: 0\r\nIm: 0\r\nIterations: 100\r\n");
    write("zero.kfr", "Re: 0\r\nIm: 0\r\nZoom: 0\r\nIterations: 100\r\n");
    write("bigiter.kfr", "Re: 0\nIm: 0\nZoom: 1\nIterations: 2147483648\n");
    write("nan.kfr", "Re: nan\nIm: 0\nZoom: 1\nIterations: 100\n");
    write("long.kfr", "Re: 0." + std::string(100001, '3') + "\nIm: 0\nZoom: 1\nIterations: 100\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--deep", "0,0,0,100", "--size", "10"},
         "orvane: bad value for --deep: ZOOM: not above 0\n"},
        {{"--deep", "nan,0,1,100", "--size", "10"},
         "orvane: bad value for --deep: RE: not a number: nan\n"},
        {{"--deep", "0,0,1,0", "--size", "10"}, "orvane: bad value for --deep: ITER: below 1\n"},
        {{"--deep", "0,0,1", "--size", "10"}, "orvane: bad value for --deep: ITER: missing\n"},
        {{"--deep", "0,0,1,10", "--size", "0x5"},
         "orvane: bad value for --size: '0x5' (want N or WxH, each 1 to 32768)\n"},
        {{"--deep", "0,0,1,10", "--size", "32769"},
         "orvane: bad value for --size: '32769' (want N or WxH, each 1 to 32768)\n"},
        {{"--deep", "0,0,1,10"}, "orvane: --render needs --size N or WxH (1 to 32768)\n"},
        {{"--deep", "0,0,1,10", "--size", "10", "--picture", "0,0,-2,2,4,120,150"},
         "orvane: --deep goes without --from and --picture\n"},
        {{"--picture", "0,0,-2,2,4,120,150", "--size", "100", "--counts", "c"},
         "orvane: --counts goes with --deep\n"},
        {{"--deep", "nozoom.kfr", "--size", "10"},
         "orvane: nozoom.kfr: ZOOM: missing (no Zoom: line)\n"},
        {{"--deep", "zero.kfr", "--size", "10"}, "orvane: zero.kfr: ZOOM: not above 0\n"},
        {{"--deep", "bigiter.kfr", "--size", "10"},
         "orvane: bigiter.kfr: ITER: above 2147483647\n"},
        {{"--deep", "nan.kfr", "--size", "10"}, "orvane: nan.kfr: RE: not a number: nan\n"},
        {{"--deep", "long.kfr", "--size", "10"}, "orvane: long.kfr: RE: more than 100000 digits\n"},
        {{"--deep", "missing.kfr", "--size", "10"},
         "orvane: cannot read missing.kfr: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--render", "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult run = RunProcess(ORVANE_BINARY, args, dir.path());
        EXPECT_EQ(run.exit_code, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(FileExists(dir / "out.png")) << c.err;
    }
    ProcessResult run = RunProcess(ORVANE_BINARY, {"--print-deep", "zero.kfr"}, dir.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "orvane: zero.kfr: ZOOM: not above 0\n");
    // A PNG of the program's own picture names no deep picture.
    ASSERT_EQ(
        RunProcess(ORVANE_BINARY,
                   {"--render", "plain.png", "--size", "20", "--picture", "0,0,-2,2,4,120,20"},
                   dir.path())
            .exit_code,
        0);
    run = RunProcess(ORVANE_BINARY, {"--print-deep", "plain.png"}, dir.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(
        run.err,
        "orvane: plain.png: a PNG without a deep picture (no \"Orvane deep picture\" text)\n");
}

// --progress shows each phase by its name, and the total at the end.
TEST(DeepRender, TheProgressLineShowsThePhasesApart) {
    TempDir dir;
    ProcessResult run = RunProcess(
        ORVANE_BINARY,
        {"--render", "out.png", "--deep", DataFile("5e113.kfr"), "--size", "32x18", "--progress"},
        dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const char* phase : {"reference orbit", "approximation table", "pixels", "done in"})
        EXPECT_NE(run.err.find(phase), std::string::npos) << phase << " in " << run.err;
    EXPECT_LT(run.err.find("reference orbit"), run.err.find("approximation table"));
    EXPECT_LT(run.err.find("approximation table"), run.err.find("pixels"));
}

// The widest picture streams its rows: memory stays a few bands whatever the size.
TEST(DeepRender, MemoryStaysBoundedAtTheLargestWidth) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory would be measured";
#else
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        std::vector<std::string> env = MergedEnvironment({});
        ExecChild(ORVANE_BINARY,
                  {"--render", "big.png", "--deep", "-0.75,0,1,1", "--size", "32768x8192",
                   "--threads", "4"},
                  env);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024);
    int w = 0, h = 0;
    ReadIndexedPng(dir / "big.png", &w, &h);
    EXPECT_EQ(w, 32768);
    EXPECT_EQ(h, 8192);
#endif
}

// A reference that never escapes takes at most 64 bytes an iteration with its table, at its
// peak as the table is built: at 0, whose every iterate is 0, and at a point inside the set.
TEST(DeepRender, AReferenceTakesAtMost64BytesAnIteration) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own memory would be measured";
#else
    constexpr long kIterations = 4000000;
    for (const char* point : {"0,0", "0.1,0.1"}) {
        SCOPED_TRACE(point);
        TempDir dir;
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            std::vector<std::string> env = MergedEnvironment({});
            ExecChild(ORVANE_BINARY,
                      {"--render", "out.png", "--deep",
                       std::string(point) + ",1e3," + std::to_string(kIterations), "--size", "8",
                       "--threads", "2"},
                      env);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        // The program's own few megabytes besides.
        EXPECT_LT(usage.ru_maxrss * 1024L, 64 * kIterations + (32L << 20));
    }
#endif
}

// The names in a folder.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

// A point that never escapes: its reference orbit is ITER long, 2e9 iterations here, far more
// than any machine of ours holds.
const char* const kEndlessOrbit = "0,0,1e3,2000000000";
const char* const kNoMemoryLine = "orvane: not enough memory for a deep render of 64 x 64\n";

// Under an address-space limit the orbit stops growing where the limit would be met, and the
// render ends with the message for want of memory and status 1, leaving no file.
TEST(DeepRender, AReferenceBeyondTheAddressSpaceLimitEndsWithOneLineAndNoFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#else
    TempDir dir, logs;
    const std::string err = logs / "err";
    std::vector<std::string> envs = MergedEnvironment({});
    const pid_t pid = fork();
    if (pid == 0) {
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(e, 2);
        const rlimit as{600L << 20, 600L << 20};
        if (setrlimit(RLIMIT_AS, &as) != 0) _exit(126);
        ExecChild(ORVANE_BINARY,
                  {"--render", "out.png", "--deep", kEndlessOrbit, "--size", "64", "--counts",
                   "out.counts", "--threads", "2"},
                  envs);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFileText(err);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileText(err), kNoMemoryLine);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
#endif
}

// The fault plan refuses one block of the orbit as it grows, or the table after it: the same
// line, status and no file.
TEST(DeepRender, AReferenceRefusedMemoryAtAnyBlockEndsWithOneLineAndNoFile) {
    const struct {
        std::string deep;
        const char* attempt;
    } cases[] = {
        {kEndlessOrbit, "1"},      // the first block of the orbit
        {kEndlessOrbit, "3"},      // a block of a longer orbit, 2^21 iterations in
        {"0,0,1e3,3000000", "4"},  // the table of an orbit of three blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deep + " --fail-alloc " + c.attempt);
        TempDir dir;
        const ProcessResult run =
            RunProcess(ORVANE_BINARY,
                       {"--render", "out.png", "--deep", c.deep, "--size", "64", "--counts",
                        "out.counts", "--threads", "2", "--fail-alloc", c.attempt},
                       dir.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, kNoMemoryLine);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
    }
    // The attempt after them is granted: the orbit of three blocks and its table are made.
    TempDir dir;
    const ProcessResult run =
        RunProcess(ORVANE_BINARY,
                   {"--render", "out.png", "--deep", "0,0,1e3,3000000", "--size", "8", "--counts",
                    "out.counts", "--fail-alloc", "5"},
                   dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadCounts(dir / "out.counts"), std::vector<std::uint32_t>(64, 3000000));
}

// Ctrl+C in each phase: the run waits at the phase's pause point, the signal comes, and the
// render stops with its message and status, leaving neither file.
TEST(DeepRender, CtrlCInEveryPhaseStopsTheRenderAndLeavesNoFile) {
    for (const char* phase : {"deep-reference", "deep-table", "deep-pixels"}) {
        SCOPED_TRACE(phase);
        TempDir dir;
        const std::string pause = dir / "paused";
        const std::string err = dir / "err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            std::vector<std::string> env = MergedEnvironment({});
            ExecChild(ORVANE_BINARY,
                      {"--render", "out.png", "--deep", DataFile("1e50.kfr"), "--size", "400x300",
                       "--counts", "out.counts", "--threads", "2", "--pause-at", phase,
                       "--pause-file", pause},
                      env);
        }
        bool paused = false;
        for (int i = 0; i < 24000 && !paused; ++i) {
            paused = FileExists(pause);
            if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(paused);
        kill(pid, SIGINT);
        fs::remove(pause);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status))
            << "signal " << WTERMSIG(status) << ": " << ReadFileText(err);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(ReadFileText(err), "orvane: render stopped; out.png was not written\n");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"err.txt"});
    }
}

}  // namespace
}  // namespace orvane::test
