// Entry point of the browser edition: the interactive program on the web backend, on one
// thread, with drive C as the current directory, so that a name typed without a drive is kept
// in the browser's storage too. The page (web/orvane-page.js) has mounted the storage and
// loaded what an earlier visit kept before this runs.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/main_loop.h"
#include "core/program.h"
#include "files/dos_path.h"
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
EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvane_screen_pixels(Program* p) {
    return p->screen().pixels();
}
EMSCRIPTEN_KEEPALIVE int orvane_calc_done(const Program* p) { return p->calc.calc_done; }
}

EM_JS(void, ProgramStarted, (Program* p), {
    if (Module.orvaneStarted) Module.orvaneStarted(p);
});

int main() {
    WebPlatform platform;
    Program program(platform);
    // One thread: the calculation ahead makes no threads of its own then.
    program.calc_threads = 1;
    ProgramStarted(&program);
    return RunProgram(program);
}
