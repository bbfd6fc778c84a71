// SPDX-License-Identifier: MIT
// The deep view through the binary: F12 and back leave every dump of the program as it was; a
// wheel notch, a drag or a click moves the view by its exact rule, and the view's counts are
// then those of a fresh picture of its new deep text; its own keys (history, copy and paste,
// iterations, the PNG) and its options and their errors; views refused memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/screen_png.h"
#include "support/exact_place.h"
#include "support/run_orvane.h"

namespace orvane {
namespace {

using test::ExactPlaceOf;
using test::ProcessResult;
using test::ReadFileBytes;
using test::ReadFileText;
using test::RunProcess;
using test::TempDir;

// Every dump of a headless run with `keys`, as bytes, in the order of `kDumps`.
const char* const kDumps[] = {"screen.png", "text.txt", "colours.txt", "state.json", "iter.bin"};

std::vector<std::vector<std::uint8_t>> ProgramDumps(const std::string& keys,
                                                    const std::vector<std::string>& extra = {}) {
    TempDir dir;
    std::vector<std::string> args = {"--headless",
                                     "--keys",
                                     keys,
                                     "--screenshot",
                                     dir / "screen.png",
                                     "--text",
                                     dir / "text.txt",
                                     "--text-colours",
                                     dir / "colours.txt",
                                     "--state",
                                     dir / "state.json",
                                     "--iter",
                                     dir / "iter.bin",
                                     "--view-size",
                                     "48x32",
                                     "--threads",
                                     "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult r = RunProcess(ORVANE_BINARY, args, dir.path(), "",
                                       {"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path()});
    EXPECT_EQ(r.exit_code, 0) << keys << "\n" << r.err;
    std::vector<std::vector<std::uint8_t>> dumps;
    for (const char* name : kDumps) {
        dumps.push_back(test::FileExists(dir / name) ? ReadFileBytes(dir / name)
                                                     : std::vector<std::uint8_t>{});
    }
    return dumps;
}

TEST(DeepViewE2E, F12AndBackLeaveEveryDumpOfTheProgramAsItWas) {
    // The deep view's visit: its moves, keys and a return by F12 or Escape.
    const std::string visit =
        "<f12><wheel-up 5 6><drag 1 1 20 9><dblclick 30 3><rclick 2 2>+-<left><pgup>i"
        "c<bs><shift-bs><code 3>h";
    struct Case {
        std::string plain, with_view;  // the same run without and with a visit
    } cases[] = {
        {"", visit + "<esc>"},
        {"a<down><right><ret>", visit + "<f12>a<down>" + visit + "<esc><right><ret>"},
        // In the middle of a calculation: the polls after the visit count afresh.
        {"<after 3000>x<after 5000>x", "<after 2999>" + visit + "<esc><after 1>x<after 5000>x"},
        {"<after 4000>a<up><left><ret>", "<after 4000>a" + visit + "<f12><up><left><ret>"},
        // The view's tokens mean nothing to the program.
        {"mz", "<wheel-up 1 1>m<drag 0 0 5 5><dblclick 1 1>z<shift-bs>"},
    };
    for (const Case& c : cases) {
        const auto plain = ProgramDumps(c.plain), with_view = ProgramDumps(c.with_view);
        for (std::size_t i = 0; i < std::size(kDumps); ++i) {
            EXPECT_EQ(plain[i], with_view[i]) << kDumps[i] << " after " << c.with_view;
            EXPECT_FALSE(plain[i].empty() && i < 4) << kDumps[i];
        }
    }
}

std::vector<std::uint32_t> CountsOf(const std::vector<std::uint8_t>& bytes);

// The key-script token <name N N ...>.
std::string Token(const std::string& name, const std::vector<int>& numbers) {
    std::string token = "<";
    token.append(name);
    for (int n : numbers) {
        token.push_back(' ');
        token.append(std::to_string(n));
    }
    token.push_back('>');
    return token;
}

// A headless run of the deep view from `text`: its final deep text and counts.
struct ViewRun {
    ProcessResult process;
    std::string text;
    std::vector<std::uint32_t> counts;
};

ViewRun RunView(const std::string& text, const std::string& keys, int w, int h,
                const std::vector<std::string>& extra = {}, const std::string& cwd = "") {
    TempDir dir;
    std::vector<std::string> args = {"--headless",
                                     "--deep",
                                     text,
                                     "--keys",
                                     keys,
                                     "--view-size",
                                     std::to_string(w) + "x" + std::to_string(h),
                                     "--view-text",
                                     dir / "view.txt",
                                     "--view-counts",
                                     dir / "view.counts"};
    args.insert(args.end(), extra.begin(), extra.end());
    ViewRun run;
    run.process = RunProcess(ORVANE_BINARY, args, cwd.empty() ? dir.path() : cwd, "",
                             {"HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path()});
    run.text = ReadFileText(dir / "view.txt");
    if (!run.text.empty() && run.text.back() == '\n') run.text.pop_back();
    run.counts = CountsOf(ReadFileBytes(dir / "view.counts"));
    return run;
}

std::vector<std::uint32_t> CountsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> counts;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        counts.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                         static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    }
    return counts;
}

// The counts of a fresh picture of `text`: `orvane --render --deep TEXT --size WxH --counts`.
std::vector<std::uint32_t> FreshCounts(const std::string& text, int w, int h) {
    TempDir dir;
    const ProcessResult r =
        RunProcess(ORVANE_BINARY,
                   {"--render", dir / "fresh.png", "--deep", text, "--size",
                    std::to_string(w) + "x" + std::to_string(h), "--counts", dir / "fresh.counts"},
                   dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return CountsOf(ReadFileBytes(dir / "fresh.counts"));
}

TEST(DeepViewE2E, AWheelNotchKeepsThePointUnderThePixelAndDoublesTheZoomExactly) {
    struct Case {
        std::string text;
        int w, h, x, y;
        const char* token;
        int k;  // the zoom's factor 2^k
    } cases[] = {
        {"-0.75,0,1,200", 64, 36, 10, 20, "wheel-up", 1},
        {"-0.75,0,1,200", 64, 36, 63, 0, "wheel-down", -1},
        {"-1.2490234375,0.0625,3.5e9,800", 41, 53, 40, 52, "dblclick", 2},
        {"0.2501,0.0000015,1e100,1000", 50, 30, 7, 29, "rclick", -2},
        {"-1.99999999913827011875827476290869498954947435330,0,1e30,3000", 33, 17, 16, 8,
         "wheel-up", 1},
    };
    for (const Case& c : cases) {
        const std::string token = Token(c.token, {c.x, c.y});
        const ViewRun run = RunView(c.text, token, c.w, c.h);
        ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
        const auto before = ExactPlaceOf(c.text), after = ExactPlaceOf(run.text);
        const mpq_class factor =
            c.k >= 0 ? mpq_class(mpz_class(1) << c.k) : 1 / mpq_class(mpz_class(1) << -c.k);
        EXPECT_EQ(after.zoom, before.zoom * factor) << run.text;
        EXPECT_EQ(after.iter, before.iter);
        const mpq_class tolerance = test::PixelSize(after, c.w, c.h) / 1000000;
        EXPECT_LE(abs(test::PointRe(after, c.w, c.h, c.x) - test::PointRe(before, c.w, c.h, c.x)),
                  tolerance)
            << run.text;
        EXPECT_LE(abs(test::PointIm(after, c.w, c.h, c.y) - test::PointIm(before, c.w, c.h, c.y)),
                  tolerance)
            << run.text;
        // Its counts are those of a fresh picture of its new deep text.
        EXPECT_EQ(run.counts, FreshCounts(run.text, c.w, c.h)) << run.text;
    }
}

// At the deep locations, a wheel notch's coarse picture comes from the reference before and its
// full picture from the orbit made beside it: its counts are still those of a fresh picture of
// its text.
TEST(DeepViewE2E, AWheelNotchAtTheDeepLocationsGivesTheFreshPictureOfItsText) {
    for (const char* file : {"5e113.kfr", "4e533.kfr"}) {
        SCOPED_TRACE(file);
        const std::string location = std::string(ORVANE_SOURCE_DIR) + "/tests/data/deep/" + file;
        const ViewRun run = RunView(location, "<wheel-up 30 4><wheel-down 2 15>", 36, 20);
        ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
        EXPECT_EQ(run.counts, FreshCounts(run.text, 36, 20)) << run.text;
    }
}

// Random walks through the view's moves end at a deep text whose fresh picture has the view's
// counts, and every text the view shows opens the same view again.
TEST(DeepViewE2E, RandomWalksEndAtTheirTextsPicture) {
    std::mt19937 rng(2027);
    const char* moves[] = {"wheel-up", "wheel-down", "dblclick", "rclick", "drag"};
    const char* keys[] = {"+", "-", "<left>", "<up>", "<pgup>", "<pgdn>", "<bs>", "<shift-bs>"};
    const int w = 40, h = 24;
    for (int walk = 0; walk < 6; ++walk) {
        std::string script;
        for (int step = 0; step < 8; ++step) {
            auto px = [&](int side) {
                return static_cast<int>(rng() % static_cast<unsigned>(side));
            };
            if (rng() % 3 == 0) {
                script += keys[rng() % std::size(keys)];
            } else {
                const std::string move = moves[rng() % std::size(moves)];
                std::vector<int> at = {px(w), px(h)};
                if (move == "drag") at.insert(at.end(), {px(w), px(h)});
                script += Token(move, at);
            }
        }
        const ViewRun run = RunView("-0.7436438870371587,0.1318259042053,1e4,400", script, w, h);
        ASSERT_EQ(run.process.exit_code, 0) << script << "\n" << run.process.err;
        EXPECT_EQ(run.counts, FreshCounts(run.text, w, h)) << script;
        const ViewRun again = RunView(run.text, "", w, h);
        EXPECT_EQ(again.text, run.text);
        EXPECT_EQ(again.counts, run.counts) << script;
    }
}

TEST(DeepViewE2E, HistoryCopyAndPasteAndIterations) {
    const std::string start = "-0.75,0,1,200";
    struct Case {
        std::string keys, text;
    } cases[] = {
        {"", start},
        {"+<bs>", start},
        {"++<bs><bs><shift-bs>", "-0.75,0,2e0,200"},
        {"+<bs>-", "-0.75,0,5e-1,200"},  // a new view drops the ones ahead
        {"<code 3>++<code 22>", start},
        {"<pgup><pgup><pgdn>", "-0.75,0,1,400"},
        {"<esc>", start},
    };
    for (const Case& c : cases) {
        const ViewRun run = RunView(start, c.keys, 16, 16);
        ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
        EXPECT_EQ(ExactPlaceOf(run.text).zoom, ExactPlaceOf(c.text).zoom) << c.keys;
        EXPECT_EQ(ExactPlaceOf(run.text).re, ExactPlaceOf(c.text).re) << c.keys;
        EXPECT_EQ(ExactPlaceOf(run.text).iter, ExactPlaceOf(c.text).iter) << c.keys;
    }
    // I sets the iterations from the picture's counts: above the highest count that escaped.
    const ViewRun run = RunView("-0.75,0.1,2,100", "i", 32, 32);
    const ViewRun before = RunView("-0.75,0.1,2,100", "", 32, 32);
    std::uint32_t highest = 0;
    for (std::uint32_t n : before.counts) {
        if (n < 100) highest = std::max(highest, n);
    }
    EXPECT_GT(ExactPlaceOf(run.text).iter, static_cast<long>(highest));
}

TEST(DeepViewE2E, SSavesThePictureWithItsDeepTextAndTheScreenshotIsTheViewWhenTheRunEndsThere) {
    TempDir dir;
    const std::string text = "-0.75,0,1,100";
    const ViewRun run = RunView(text, "s", 24, 16, {"--screenshot", dir / "shot.png"}, dir.path());
    ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
    std::string saved;
    for (const std::string& name : {std::string("orvane-deep-")}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) == 0) saved = entry.path().string();
        }
    }
    ASSERT_FALSE(saved.empty());
    for (const std::string& png : {saved, dir / "shot.png"}) {
        int w = 0, h = 0;
        const std::vector<std::uint8_t> pixels = test::ReadIndexedPng(png, &w, &h);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 16);
        for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], run.counts[i] % 16);
        std::string error;
        const auto texts = ReadPngTexts(png, error);
        ASSERT_TRUE(texts);
        bool named = false;
        for (const PngText& t : *texts)
            named |= t.keyword == "Orvane deep picture" && t.text == text;
        EXPECT_TRUE(named) << png;
    }
    // Back on the program's screen at the end, the screenshot is the screen's.
    const ViewRun back = RunView(text, "<f12>", 24, 16, {"--screenshot", dir / "back.png"});
    int w = 0;
    test::ReadIndexedPng(dir / "back.png", &w);
    EXPECT_EQ(w, 640);
}

// A PNG's pixels as 0xRRGGBB, indexed or RGB, 8 or 16 bits.
std::vector<std::uint32_t> ReadPngColours(const std::string& path, int& width, int& height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint32_t> out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return {};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_palette_to_rgb(png);
    png_set_strip_16(png);
    png_set_packing(png);
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint32_t>(row[3 * x]) << 16 | row[3 * x + 1] << 8 |
                          row[3 * x + 2]);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// C and P step through the colour room's colourings and palettes; the text names them, the
// picture is recoloured (or, for the distance, calculated again with it), and what the view
// shows is what a render of its text draws.
TEST(DeepViewE2E, ColouringsAndPalettesAreTheRendersOfTheirTexts) {
    const std::string start = "-0.7436438870371587,0.1318259042053,2e2,600";
    struct Case {
        const char* keys;
        const char* named;  // in the text
    } cases[] = {
        {"c", "colour=smooth"},
        {"cc", "colour=histogram"},
        {"ccc", "colour=distance"},
        {"cccc", ""},
        {"p", "palette="},
        {"cp", "colour=smooth"},
        {"ccpp<bs>", "colour=histogram"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ViewRun run = RunView(start, c.keys, 48, 30, {"--screenshot", dir / "view.png"});
        ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
        EXPECT_NE(run.text.find(c.named), std::string::npos) << c.keys << ": " << run.text;
        if (c.named[0] == '\0') {
            EXPECT_EQ(run.text, start);  // round again: the screen's colours, named by nothing
        }
        const ProcessResult r = RunProcess(
            ORVANE_BINARY, {"--render", dir / "render.png", "--deep", run.text, "--size", "48x30"},
            dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        const auto shown = ReadPngColours(dir / "view.png", w1, h1);
        const auto rendered = ReadPngColours(dir / "render.png", w2, h2);
        EXPECT_EQ(w1, 48);
        EXPECT_EQ(h1, 30);
        EXPECT_EQ(shown, rendered) << c.keys << ": " << run.text;
    }
}

// Views whose reference orbits are refused memory (a point that never escapes, 2e9 iterations
// halved 21 times, each refused its first block by the fault plan), then one that fits: the
// view answers every key, and its last picture is its text's.
TEST(DeepViewE2E, ViewsRefusedMemoryLeaveTheViewAnswering) {
    std::string keys, attempts;
    for (int k = 1; k <= 21; ++k) {
        keys += "<pgdn>";
        attempts += std::to_string(k) + ",";
    }
    const ViewRun run =
        RunView("0,0,1e3,2000000000", keys, 24, 16, {"--fail-alloc", attempts + "1000000"});
    ASSERT_EQ(run.process.exit_code, 0) << run.process.err;
    EXPECT_EQ(run.text, "0,0,1e3,953");
    EXPECT_EQ(run.counts, FreshCounts(run.text, 24, 16));
}

// Under an address-space limit the first view's orbit stops where the limit would be met: the
// program is not ended by the system, the view has no picture, and its text is kept.
TEST(DeepViewE2E, AViewBeyondTheAddressSpaceLimitEndsWithNoPicture) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
#else
    TempDir dir;
    const std::string text = dir / "view.txt", err = dir / "err";
    std::vector<std::string> envs = test::MergedEnvironment({"HOME=" + dir.path()});
    const pid_t pid = fork();
    if (pid == 0) {
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(e, 2);
        const rlimit as{1L << 30, 1L << 30};
        if (setrlimit(RLIMIT_AS, &as) != 0) _exit(126);
        test::ExecChild(
            ORVANE_BINARY,
            {"--headless", "--deep", "0,0,1e3,2000000000", "--keys", "", "--view-size", "24x16",
             "--view-text", text, "--view-counts", dir / "view.counts", "--threads", "2"},
            envs);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << ReadFileText(err);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadFileText(err), "orvane: --view-counts: the deep view has no picture\n");
    EXPECT_EQ(ReadFileText(text), "0,0,1e3,2000000000\n");
#endif
}

TEST(DeepViewE2E, BadOptionsAndTokensAreRefused) {
    TempDir dir;
    test::WriteFileBytes(dir / "not-deep.txt", {'h', 'i'});
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--headless", "--deep", "1,2,3"}, "bad value for --deep"},
        {{"--headless", "--deep", dir / "not-deep.txt"}, "not-deep.txt: "},
        {{"--headless", "--deep", dir / "missing"}, "missing"},
        {{"--headless", "--view-size", "100"}, "want WxH"},
        {{"--headless", "--deep", "0,0,1,10,colour=plaid"}, "colour"},
        {{"--headless", "--view-size", "0x10"}, "--view-size"},
        {{"--headless", "--view-size", "10x99999"}, "--view-size"},
        {{"--headless", "--keys", "<f12><wheel-up 1>"}, "takes 2 numbers"},
        {{"--headless", "--keys", "<drag 1 2 3 x>"}, "bad number"},
        {{"--headless", "--deep", "0,0,1,10", "--picture", "0,0,-2,2,4,120,150", "--keys",
          "<f12><wheel-up 1 -2>"},
         "bad number"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunProcess(ORVANE_BINARY, c.args, dir.path());
        EXPECT_EQ(r.exit_code, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The view's counts need a view: a run that never opened it says so.
    const ProcessResult r = RunProcess(
        ORVANE_BINARY, {"--headless", "--keys", "", "--view-counts", dir / "c"}, dir.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("no picture"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orvane
