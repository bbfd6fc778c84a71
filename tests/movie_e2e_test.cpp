// SPDX-License-Identifier: MIT
// Zoom movies through the binary: a movie made in one process and in slices is the same movie
// (its keyframes byte for byte, its decoded frames by ffmpeg's framemd5); Ctrl+C while the
// keyframes are rendered or the video is encoded leaves the finished keyframes and no video,
// and the rerun makes the same movie; bad plans and a missing ffmpeg get their one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "support/run_orvane.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// 10 doublings from zoom 1 at 12 frames a doubling: 11 keyframes of 160 x 96, 120 frames.
constexpr const char* kPlan =
    "end = \"-0.7453,0.1127,1e3,300\"\n"
    "size = \"80x48\"\n"
    "fps = 12\n"
    "seconds_per_doubling = 1\n"
    "colour = \"smooth\"\n";

// The decoded frames' checksums, without the header lines that name ffmpeg's version.
std::string FrameMd5(const std::string& video) {
    const ProcessResult r =
        RunProcess("/usr/bin/ffmpeg", {"-loglevel", "error", "-i", video, "-f", "framemd5", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    std::string line, frames;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') frames += line + "\n";
    return frames;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

ProcessResult Movie(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--movie", "plan.toml"});
    return RunProcess(ORVANE_BINARY, args, dir.path());
}

class MovieE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(dir_ / "plan.toml", std::vector<std::uint8_t>(kPlan, kPlan + strlen(kPlan)));
    }
    // The movie made by one process, once for the whole suite.
    static const std::string& Reference() {
        static const std::string frames = [] {
            TempDir dir;
            WriteFileBytes(dir / "plan.toml",
                           std::vector<std::uint8_t>(kPlan, kPlan + strlen(kPlan)));
            const ProcessResult r = Movie(dir, {"one.mp4"});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            return FrameMd5(dir / "one.mp4");
        }();
        return frames;
    }

    // Runs the movie until the pause point `at`, then sends SIGINT; returns the exit status and
    // the error output.
    std::pair<int, std::string> StoppedAt(const std::string& at) {
        const std::string pause = dir_ / "paused", err = dir_ / "err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.path().c_str()) != 0) _exit(127);
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            std::vector<std::string> env = MergedEnvironment({});
            ExecChild(ORVANE_BINARY,
                      {"--movie", "plan.toml", "out.mp4", "--pause-at", at, "--pause-file", pause},
                      env);
        }
        EXPECT_TRUE(WaitUntil([&] { return FileExists(pause); }));
        kill(pid, SIGINT);
        fs::remove(pause);
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileText(err)};
    }

    TempDir dir_;
};

TEST_F(MovieE2E, SlicesMakeTheSameMovieAsOneProcess) {
    const ProcessResult count = Movie(dir_, {"sliced.mp4", "--print-keyframes"});
    ASSERT_EQ(count.exit_code, 0) << count.err;
    EXPECT_EQ(count.out, "11\n");
    // Slices in any order, one past the end, on different thread counts.
    for (const char* slice : {"8:4", "0:3", "3:5", "11:2"}) {
        const ProcessResult r = Movie(
            dir_, {"sliced.mp4", "--keyframes", slice, "--threads", slice[0] == '0' ? "1" : "3"});
        ASSERT_EQ(r.exit_code, 0) << slice << ": " << r.err;
    }
    EXPECT_FALSE(FileExists(dir_ / "sliced.mp4"));
    ASSERT_EQ(Names(dir_ / "sliced.mp4.frames").size(), 11u);
    const ProcessResult assembled = Movie(dir_, {"sliced.mp4", "--assemble"});
    ASSERT_EQ(assembled.exit_code, 0) << assembled.err;
    EXPECT_EQ(FrameMd5(dir_ / "sliced.mp4"), Reference());

    // The same keyframes, byte for byte, from one process on every core.
    const ProcessResult whole = Movie(dir_, {"whole.mp4"});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    for (const std::string& name : Names(dir_ / "whole.mp4.frames"))
        EXPECT_EQ(ReadFileBytes(dir_ / ("whole.mp4.frames/" + name)),
                  ReadFileBytes(dir_ / ("sliced.mp4.frames/" + name)))
            << name;
}

TEST_F(MovieE2E, AssemblingAnIncompleteFolderNamesTheMissingKeyframe) {
    ASSERT_EQ(Movie(dir_, {"out.mp4", "--keyframes", "0:5"}).exit_code, 0);
    const ProcessResult r = Movie(dir_, {"out.mp4", "--assemble"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "orvane: out.mp4.frames/keyframe-00005.png is missing or unfinished: the "
              "movie needs every keyframe\n");
    EXPECT_FALSE(FileExists(dir_ / "out.mp4"));
}

TEST_F(MovieE2E, CtrlCKeepsTheFinishedKeyframesAndTheRerunMakesTheSameMovie) {
    for (const char* at : {"movie-keyframe", "movie-frame"}) {
        SCOPED_TRACE(at);
        const auto [status, err] = StoppedAt(at);
        EXPECT_EQ(status, 130);
        if (std::string(at) == "movie-keyframe") {
            EXPECT_EQ(err,
                      "orvane: movie stopped; the finished keyframes stay in out.mp4.frames\n");
            EXPECT_GE(Names(dir_ / "out.mp4.frames").size(), 1u);
            EXPECT_LT(Names(dir_ / "out.mp4.frames").size(), 11u);
        } else {
            EXPECT_EQ(err, "orvane: movie stopped; out.mp4 was not written\n");
            EXPECT_EQ(Names(dir_ / "out.mp4.frames").size(), 11u);
        }
        EXPECT_EQ(Names(dir_.path()),
                  (std::vector<std::string>{"err.txt", "out.mp4.frames", "plan.toml"}));
    }
    const ProcessResult rerun = Movie(dir_, {"out.mp4"});
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(FrameMd5(dir_ / "out.mp4"), Reference());
}

// A movie whose deepest keyframe's reference orbit is beyond the process's address-space limit
// (a point that never escapes, 2e9 iterations) stops with one line and status 1, and leaves
// neither a video nor a keyframe.
TEST_F(MovieE2E, AReferenceBeyondTheAddressSpaceLimitStopsTheMovieWithOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#else
    const std::string plan =
        "end = \"0,0,1e3,2000000000\"\nsize = \"32x16\"\nfps = 2\nseconds_per_doubling = 1\n";
    WriteFileBytes(dir_ / "plan.toml", std::vector<std::uint8_t>(plan.begin(), plan.end()));
    const std::string err = dir_ / "err.txt";
    std::vector<std::string> env = MergedEnvironment({});
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_.path().c_str()) != 0) _exit(127);
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        const rlimit as{600L << 20, 600L << 20};
        if (setrlimit(RLIMIT_AS, &as) != 0) _exit(126);
        ExecChild(ORVANE_BINARY, {"--movie", "plan.toml", "out.mp4"}, env);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFileText(err);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileText(err), "orvane: not enough memory for keyframe 10\n");
    EXPECT_FALSE(FileExists(dir_ / "out.mp4"));
    EXPECT_EQ(Names(dir_ / "out.mp4.frames"), std::vector<std::string>{});
#endif
}

TEST_F(MovieE2E, BadPlansAndAMissingEncoderSayOneLineAndWriteNothing) {
    struct Case {
        const char* plan;
        const char* message;
    } cases[] = {
        {"end = \"-0.75,0.1,1e3,100\"\ncolor = \"smooth\"\n",
         "orvane: plan.toml:2: color: not a key of a movie's plan\n"},
        {"fps = 12\n", "orvane: plan.toml: no end (the picture the movie ends on)\n"},
        {"end = \"-0.75,0.1,1e3,100\"\nsize = \"0x0\"\n",
         "orvane: plan.toml:2: size: each side from 2 to 16384\n"},
        {"end = \"-0.75,0.1,1e3,100\"\nfps = 0\n",
         "orvane: plan.toml:2: fps: not from 1 to 1000\n"},
        {"end = \"missing.kfr\"\n",
         "orvane: plan.toml:1: end: cannot read missing.kfr: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir / "plan.toml",
                       std::vector<std::uint8_t>(c.plan, c.plan + strlen(c.plan)));
        const ProcessResult r = Movie(dir, {"out.mp4"});
        EXPECT_EQ(r.exit_code, 2) << c.plan;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"plan.toml"});
    }
    // The end picture from a location file beside the plan.
    {
        TempDir dir;
        const std::string plan = "end = \"place.kfr\"\nsize = \"8x8\"\nfps = 2\n";
        const std::string place = "Re: -0.75\r\nIm: 0.1\r\nZoom: 4\r\nIterations: 50\r\n";
        fs::create_directory(dir / "plans");
        WriteFileBytes(dir / "plans/plan.toml", {plan.begin(), plan.end()});
        WriteFileBytes(dir / "plans/place.kfr", {place.begin(), place.end()});
        const ProcessResult r =
            RunProcess(ORVANE_BINARY,
                       {"--movie", "plans/plan.toml", "out.mp4", "--print-keyframes"}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "3\n");
    }
    // No ffmpeg on PATH: said before any keyframe is rendered.
    const ProcessResult r = RunProcess(ORVANE_BINARY, {"--movie", "plan.toml", "out.mp4"},
                                       dir_.path(), "", {"PATH=" + (dir_ / "nowhere")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "orvane: the movie needs the ffmpeg program (Debian's package ffmpeg)\n");
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"plan.toml"});
}

// The disk full at several points of the keyframes: one line naming the keyframe being written,
// status 1, the finished keyframes kept and no other file; the rerun on a disk with room makes
// the movie of one process.
TEST_F(MovieE2E, AFullDiskWhileKeyframesAreWrittenKeepsTheFinishedOnes) {
    for (const char* bytes : {"0", "4000", "30000"}) {
        SCOPED_TRACE(bytes);
        fs::remove_all(dir_ / "full.mp4.frames");
        const ProcessResult r = Movie(dir_, {"full.mp4", "--disk-full-after", bytes});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("the disk is full or the write failed"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(FileExists(dir_ / "full.mp4"));
        for (const std::string& name : Names(dir_ / "full.mp4.frames"))
            EXPECT_EQ(name.rfind("keyframe-", 0), 0u) << name;
        const ProcessResult again = Movie(dir_, {"full.mp4"});
        ASSERT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(FrameMd5(dir_ / "full.mp4"), Reference());
        fs::remove(dir_ / "full.mp4");
    }
}

// An encoder that ends while the frames still come, before any or after some of them, or that
// takes them all and fails: one line, status 1, no video under either name, the keyframes
// kept; the frames' writer and the keyframes read ahead end with the run.
TEST_F(MovieE2E, AnEncoderThatEndsOrFailsLeavesNoVideo) {
    ASSERT_EQ(Movie(dir_, {"out.mp4", "--keyframes", "0:11"}).exit_code, 0);
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"exit 3", "orvane: ffmpeg ended before the movie's last frame\n"},
        {"head -c 20000 > /dev/null; exit 0",
         "orvane: ffmpeg ended before the movie's last frame\n"},
        {"cat > /dev/null; exit 4", "orvane: ffmpeg failed (status 4); out.mp4 was not written\n"},
    };
    fs::create_directory(dir_ / "bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string script = std::string("#!/bin/sh\n") + c.script + "\n";
        WriteFileBytes(dir_ / "bin/ffmpeg", {script.begin(), script.end()});
        fs::permissions(dir_ / "bin/ffmpeg", fs::perms::owner_all);
        const ProcessResult r =
            RunProcess(ORVANE_BINARY, {"--movie", "plan.toml", "out.mp4", "--assemble"},
                       dir_.path(), "", {"PATH=" + (dir_ / "bin") + ":/usr/bin:/bin"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(Names(dir_.path()),
                  (std::vector<std::string>{"bin", "out.mp4.frames", "plan.toml"}));
        EXPECT_EQ(Names(dir_ / "out.mp4.frames").size(), 11u);
    }
}

}  // namespace
}  // namespace orvane::test
