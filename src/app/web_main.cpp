// Entry point of the browser edition: the interactive program on the web backend, on the
// page's thread (the one-thread build) or on a worker of its own (the threaded build). The page
// (web/orvane-page.js) has opened the browser's storage of the drives and made drive C the
// current directory before this runs; the drives' files come from the storage as the program
// looks at them (platform/web/web_storage.h).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/main_loop.h"
#include "core/program.h"
#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"

using namespace orvane;

extern "C" {

// The page's test hooks reach the program through these, with the address the page was given.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvane_iter_data(const Program* p) {
    return p->IterBuffer ? p->IterBuffer->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int orvane_iter_size(const Program* p) {
    return p->IterBuffer ? static_cast<int>(p->IterBuffer->size()) : -1;
}
EMSCRIPTEN_KEEPALIVE int orvane_bells(const Program* p) {
    return static_cast<int>(p->platform.bells());
}
EMSCRIPTEN_KEEPALIVE int orvane_calc_done(const Program* p) {
    return p->calc.calc_done;
}
}

namespace {

// On the page's thread, where the page's Module is, also when the program runs on a worker.
// clang-format off
void ProgramStarted(Program* p) {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneStarted) Module.orvaneStarted($0);
    }, p);
}

// The benchmark's picture, "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER", when the page was given one.
int BenchmarkPicture(char* out, int size) {
    return MAIN_THREAD_EM_ASM_INT({
        if (!Module.orvanePicture) return 0;
        stringToUTF8(Module.orvanePicture, $0, $1);
        return 1;
    }, out, size);
}
// clang-format on

// Benchmarks only: the picture to start with instead of the defaults, set as the native
// program's --picture sets it (the corners follow from the upper-left one and the side, the
// rest is derived at start-up). Nothing changes when the text is not such a picture.
void SetBenchmarkPicture(Params& a) {
    char text[128];
    int set = 0, calc = 0, pixs = 0, iter = 0;
    float ulcx = 0, ulcy = 0, sqsw = 0;
    if (!BenchmarkPicture(text, sizeof text) ||
        std::sscanf(text, "%d,%d,%f,%f,%f,%d,%d", &set, &calc, &ulcx, &ulcy, &sqsw, &pixs, &iter) !=
            7 ||
        (set != 0 && set != 1) || (calc != 0 && calc != 1) || !(sqsw > 0.0f) || pixs < 20 ||
        pixs > 650 || iter < 30 || iter > 254) {
        return;
    }
    a.SET = static_cast<std::int16_t>(set);
    a.CALC = static_cast<std::int16_t>(calc);
    a.ULCX = ulcx, a.ULCY = ulcy, a.SQSW = sqsw;
    a.LRCX = a.ULCX + a.SQSW, a.LRCY = a.ULCY - a.SQSW;
    a.PIXS = static_cast<std::int16_t>(pixs);
    a.ITER = static_cast<std::uint8_t>(iter);
}

}  // namespace

int main() {
    WebPlatform platform;
    Program program(platform);
    // The one-thread build's calculation makes no threads of its own; the threaded build's
    // takes one per processor the browser reports.
    program.calc_threads = web::kProgramOnWorker ? 0 : 1;
    SetBenchmarkPicture(program.params);
    ProgramStarted(&program);
    return RunProgram(program);
}
