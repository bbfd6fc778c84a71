// The command line: nothing for the interactive program, --headless and its options for
// scripted runs, --help and --version alone.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/row_counts.h"
#include "platform/headless/key_script.h"
#include "platform/platform.h"
#include "render/render.h"

namespace orvane {

struct Options {
    bool help = false, version = false;  // print the usage or the version and end
    bool headless = false;
    std::vector<ScriptKey> keys;
    std::string screenshot, text, text_colours, state, iter;
    FaultPlan faults;
    // Tests only: where the run waits for the test (--pause-at, --pause-file).
    PausePlan pause;
    std::optional<LocalTime> clock;
    int threads = 0;  // 0: every core
    // Tests and benchmarks: the vector width of the inner loops; none = the widest there is.
    std::optional<VectorWidth> vector_width;
    // Headless: from this graphics-mode set on (1 start-up, 2 the return from the shell) it
    // fails; 0 never.
    int fail_graphics_from = 0;
    // Benchmarks only, not for users: the picture to start with instead of the defaults.
    struct Picture {
        int set = 0, calc = 0;
        float ulcx = -2.0f, ulcy = 2.0f, sqsw = 4.0f;
        int pixs = 120, iter = 150;
    };
    std::optional<Picture> picture;
    // --render OUT.png and its options; a run of its own, without the program.
    std::optional<RenderOptions> render;
};

struct OptionsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws OptionsError with a one-line message for a bad option or key script.
Options ParseOptions(const std::vector<std::string>& args);

}  // namespace orvane
