// SPDX-License-Identifier: MIT
// Entry point: the interactive program in a window by default (the window backend is a module
// loaded only then), or a scripted headless run with --headless, which writes its dumps when it
// ends.
//
// Signals: SIGXFSZ is ignored from the start, so that a write beyond the file-size limit fails
// as on a full disk and takes that path. A render keeps Ctrl+C and the other stop signals
// blocked to its end: it takes them itself while it works, and one that arrives once its file
// is in place no longer changes its outcome. Memory that cannot be had outside the program's own
// buffers (which take their out-of-memory paths) ends the run with a one-line message.
#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/data_module.h"
#include "app/deep_argument.h"
#include "app/deep_entry.h"
#include "app/dumps.h"
#include "app/options.h"
#include "app/start_file.h"
#include "app/usage.h"
#include "app/window_module.h"
#include "core/picture_text.h"
#include "core/program.h"
#include "deepview/deep_engine_view.h"
#include "deepview/deep_view.h"
#include "files/command_line_path.h"
#include "files/spill_file.h"
#include "movie/movie.h"
#include "platform/headless/headless_platform.h"
#include "platform/memory_reserve.h"
#include "platform/screen_png.h"
#include "render/deep_render.h"
#include "render/recolour.h"
#include "render/render.h"
#include "render/render_picture.h"
#include "ui/main_loop.h"

using namespace orvane;

// The deep view's counts: width x height little-endian 32-bit counts, rows from the top.
static bool WriteViewCounts(const DeepView& view, const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(view.counts().size() * 4);
    for (std::uint32_t c : view.counts()) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(c >> (8 * i)));
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// The deep view's dumps: its deep text and counts, and its picture for --screenshot when the
// run ended in it.
static bool WriteViewDumps(const Options& o, DeepView& view, bool in_view, bool& ok) {
    std::string error;
    auto check = [&](bool result) {
        if (!result) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            ok = false;
        }
    };
    if (!o.view_text.empty()) {
        std::FILE* file = std::fopen(o.view_text.c_str(), "wb");
        const std::string line = view.place().Text() + "\n";
        const bool written =
            file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        error = "cannot write " + o.view_text;
        check(file != nullptr && std::fclose(file) == 0 && written);
    }
    if (!o.view_counts.empty()) {
        if (!view.has_picture()) {
            error = "--view-counts: the deep view has no picture";
            check(false);
        } else {
            check(WriteViewCounts(view, o.view_counts, error));
        }
    }
    if (in_view && !o.screenshot.empty()) {
        check(view.WritePng(o.screenshot, error));
        return true;
    }
    return false;
}

static bool WriteDumps(const Options& o, const Program& program, bool screenshot = true) {
    std::string error;
    bool ok = true;
    auto check = [&](bool result) {
        if (!result) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            ok = false;
        }
    };
    // The picture the image area shows; the parameters when no turn of the main loop told it
    // (graphics failed at start).
    const std::string& shown = program.platform.picture_text();
    const std::string picture = shown.empty() ? PictureText(PictureOf(program.params)) : shown;
    if (screenshot && !o.screenshot.empty()) {
        check(WriteScreenPng(o.screenshot, program.platform.screen(), PicturePngTexts(picture),
                             error));
    }
    if (!o.text.empty()) check(WriteTextDump(program.platform.screen(), o.text, error));
    if (!o.text_colours.empty())
        check(WriteTextColoursDump(program.platform.screen(), o.text_colours, error));
    if (!o.state.empty()) check(WriteStateJson(program, o.state, error));
    if (!o.iter.empty()) check(WriteIterDump(program, o.iter, error));
    return ok;
}

// --print-picture FILE: the picture text of an image file or an Orvane PNG.
static int PrintPicture(const std::string& path) {
    HeadlessPlatform platform({});
    Params params;
    std::string reason;
    switch (ReadAnyPictureFile(platform, CommandLinePath(platform, path), params, reason)) {
        case PictureFile::kRead:
            break;
        case PictureFile::kCannotOpen:
            std::fprintf(stderr, "orvane: cannot open %s: %s\n", path.c_str(),
                         platform.open_error().c_str());
            return 1;
        case PictureFile::kNotImageFile:
            std::fprintf(stderr, "orvane: %s: not an Orvane image file or picture: %s\n",
                         path.c_str(), reason.c_str());
            return 1;
    }
    // The loader takes a window by the picture text's rule, so every file it takes prints.
    const std::string line = PictureText(PictureOf(params)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// --print-deep FILE: the deep text of a location file, of a file holding one, or of a PNG of a
// deep picture, on standard output.
static int PrintDeep(const std::string& path) {
    HeadlessPlatform platform({});
    DeepText text;
    std::string error;
    if (!ReadDeepFile(platform, CommandLinePath(platform, path), text, error)) {
        std::fprintf(stderr, "orvane: %s\n", error.c_str());
        return 2;
    }
    const std::string line = FormatDeepText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// The options both the window and a headless run take, and the file they start with.
static int RunWith(Program& program, const Options& options, const StartFile& start) {
    program.calc_threads = options.threads;
    program.calc_width = options.vector_width;
    if (options.picture) SetPicture(*options.picture, program.params);
    SetStartPicture(start, program);
    RemoveLeftSpillFile(program);
    try {
        return RunProgram(program, [&](Program& p) { LoadStartImage(start, p); });
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

// The stop signals a render takes itself (render/stop_signals.h), blocked for the rest of the
// process: a render that has put its file in place ends with its own status.
static void BlockStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
}

static int Main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const OptionsError& e) {
        std::fprintf(stderr, "orvane: %s\n", e.what());
        return 2;
    }
    // None of these needs a display or the window module.
    if (options.help || options.version) {
        const std::string_view text = options.help ? UsageText() : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    if (!options.print_picture.empty()) return PrintPicture(options.print_picture);
    if (!options.print_deep.empty()) return PrintDeep(options.print_deep);
    if (options.thumbnail) {
        RenderOptions r;
        r.out = options.thumbnail->out;
        r.size = options.thumbnail->size;
        r.from = options.thumbnail->file;
        r.progress = false;
        options.render = r;
    }
    if (options.recolour || (options.render && !options.render->data.empty())) {
        std::string error;
        const ExrCodec* exr = LoadDataModule(error);
        if (!exr) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 1;
        }
        (options.recolour ? options.recolour->exr : options.render->exr) = exr;
    }
    if (options.movie) {
        BlockStopSignals();
        HeadlessPlatform platform({}, options.faults);
        platform.test_hooks().SetPausePlan(options.pause);
        return RunMovie(*options.movie, platform);
    }
    if (options.recolour) {
        BlockStopSignals();
        HeadlessPlatform platform({}, options.faults);
        return RunRecolour(*options.recolour, platform);
    }
    if (options.render) {
        // A run of its own: the platform's files (with the fault plan), no screen or keys.
        BlockStopSignals();
        HeadlessPlatform platform({}, options.faults);
        platform.test_hooks().SetPausePlan(options.pause);
        return RunRender(*options.render, platform);
    }
    if (!options.headless) {
        std::string error;
        const WindowPlatform platform = LoadWindowPlatform(error);
        if (!platform) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 2;
        }
        StartFile start;
        if (!options.open.empty() && !ReadStartFile(*platform, options.open, start, error)) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            platform->AlertUser(error);
            return 1;
        }
        std::optional<ViewPlace> first;
        if (!options.deep.empty()) {
            first = ReadDeepArgument(*platform, options.deep, options.deep_is_file, error);
            if (!first) {
                std::fprintf(stderr, "orvane: %s\n", error.c_str());
                return 2;
            }
        }
        Program program(*platform);
        DeepView view(*platform, std::make_unique<DeepEngineView>(options.threads, platform.get()));
        ProgramDeepView deep(program, view, first);
        platform->SetSecondScreen(&deep, first.has_value());
        return RunWith(program, options, start);
    }
    HeadlessPlatform platform(options.keys, options.faults, options.clock);
    platform.SetViewSize(options.view_width, options.view_height);
    if (options.fail_graphics_from > 0) platform.FailGraphicsFrom(options.fail_graphics_from);
    platform.test_hooks().SetPausePlan(options.pause);
    StartFile start;
    std::string error;
    if (!options.open.empty() && !ReadStartFile(platform, options.open, start, error)) {
        std::fprintf(stderr, "orvane: %s\n", error.c_str());
        return 1;
    }
    std::optional<ViewPlace> first;
    if (!options.deep.empty()) {
        first = ReadDeepArgument(platform, options.deep, options.deep_is_file, error);
        if (!first) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 2;
        }
    }
    Program program(platform);
    DeepView view(platform, std::make_unique<DeepEngineView>(options.threads, &platform));
    ProgramDeepView deep(program, view, first);
    platform.SetSecondScreen(&deep, first.has_value());
    const int code = RunWith(program, options, start);
    bool ok = true;
    const bool view_shot = WriteViewDumps(options, view, platform.in_second_screen(), ok);
    if (!WriteDumps(options, program, !view_shot) || !ok) return 2;
    return code;
}

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    if (!KeepMemoryReserve()) {
        std::fputs("orvane: not enough memory\n", stderr);
        return 2;
    }
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("orvane: not enough memory\n", stderr);
        return 2;
    }
}
