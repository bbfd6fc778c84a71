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

#include "app/dumps.h"
#include "app/options.h"
#include "app/usage.h"
#include "app/window_module.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen_png.h"
#include "render/render.h"

using namespace orvane;

static int RunGuarded(Program& program) {
    try {
        return RunProgram(program);
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

static bool WriteDumps(const Options& o, const Program& program) {
    std::string error;
    bool ok = true;
    auto check = [&](bool result) {
        if (!result) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            ok = false;
        }
    };
    if (!o.screenshot.empty()) check(WriteScreenPng(o.screenshot, program.platform.screen(), error));
    if (!o.text.empty()) check(WriteTextDump(program.platform.screen(), o.text, error));
    if (!o.text_colours.empty()) check(WriteTextColoursDump(program.platform.screen(), o.text_colours, error));
    if (!o.state.empty()) check(WriteStateJson(program, o.state, error));
    if (!o.iter.empty()) check(WriteIterDump(program, o.iter, error));
    return ok;
}

// The --picture of a benchmark run, set as the start-up finds the defaults: the window's corners
// follow from the upper-left one and the side, the rest is derived at start-up.
static void SetPicture(const Options::Picture& picture, Params& a) {
    a.SET = static_cast<std::int16_t>(picture.set);
    a.CALC = static_cast<std::int16_t>(picture.calc);
    a.ULCX = picture.ulcx, a.ULCY = picture.ulcy, a.SQSW = picture.sqsw;
    a.LRCX = a.ULCX + a.SQSW, a.LRCY = a.ULCY - a.SQSW;
    a.PIXS = static_cast<std::int16_t>(picture.pixs);
    a.ITER = static_cast<std::uint8_t>(picture.iter);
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
    // Neither needs a display nor the window module.
    if (options.help || options.version) {
        const std::string_view text = options.help ? UsageText() : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    if (options.render) {
        // A run of its own: the platform's files (with the fault plan), no screen or keys.
        BlockStopSignals();
        HeadlessPlatform platform({}, options.faults);
        platform.SetPausePlan(options.pause);
        return RunRender(*options.render, platform);
    }
    if (!options.headless) {
        std::string error;
        const WindowPlatform platform = LoadWindowPlatform(error);
        if (!platform) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 2;
        }
        Program program(*platform);
        return RunGuarded(program);
    }
    HeadlessPlatform platform(options.keys, options.faults, options.clock);
    if (options.fail_graphics_from > 0) platform.FailGraphicsFrom(options.fail_graphics_from);
    platform.SetPausePlan(options.pause);
    Program program(platform);
    program.calc_threads = options.threads;
    program.calc_width = options.vector_width;
    if (options.picture) SetPicture(*options.picture, program.params);
    const int code = RunGuarded(program);
    if (!WriteDumps(options, program)) return 2;
    return code;
}

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("orvane: not enough memory\n", stderr);
        return 2;
    }
}
