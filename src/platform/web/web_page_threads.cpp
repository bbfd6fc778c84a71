// SPDX-License-Identifier: MIT
// The page as the threaded build's program reaches it from its own worker. Everything that
// touches the page (canvas, sound, console, storage, the page's hooks) runs on the page's
// thread: drawing is handed over without waiting, the rest waits for its answer, which the
// program's worker may. The page keeps its state on its Module object, as in the one-thread
// build (web_page.cpp).
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cmath>
#include <string>

#include "platform/web/web_page.h"

namespace orvane::web {

// The JavaScript bodies are not C++: the formatter keeps out of them.
// clang-format off

void PutCanvas(const std::uint32_t* rgba, int first, int rows) {
    // The page's thread copies the rows when it gets to them: by then they may be newer still,
    // never older. ImageData takes no shared memory, hence the copy.
    MAIN_THREAD_ASYNC_EM_ASM({
        const canvas = Module['canvas'];
        if (!canvas) return;
        if (!Module.orvaneContext) Module.orvaneContext = canvas.getContext('2d', {alpha: false});
        const start = $0 + $1 * 640 * 4;
        const pixels = new Uint8ClampedArray(HEAPU8.slice(start, start + $2 * 640 * 4).buffer);
        Module.orvaneContext.putImageData(new ImageData(pixels, 640, $2), 0, $1);
    }, rgba, first, rows);
}

// The worker gives nothing back to the browser: keys reach it on their own.
void YieldToBrowser() {}

void WaitForWake() {}

void ReportWaiting(unsigned presses) {
    // After the frames handed over before it, so that the page counts the program as waiting
    // only once the canvas shows what it waits on.
    MAIN_THREAD_ASYNC_EM_ASM({
        if ((Module.orvanePresses | 0) !== $0) return;
        if (Module.orvaneFirstWait === undefined) Module.orvaneFirstWait = performance.now();
        Module.orvaneWake = true;
    }, presses);
}

void WakeProgram() {
    MAIN_THREAD_EM_ASM({
        Module.orvanePresses = (Module.orvanePresses | 0) + 1;
        Module.orvaneWake = null;
    });
}

double NowMs() {
    return emscripten_get_now();
}

void UnlockAudio() {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneUnlockAudio) Module.orvaneUnlockAudio();
    });
}

void Beep() {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneBeep) Module.orvaneBeep();
    });
}

void AppendConsole(std::string_view text) {
    const std::string copy(text);
    MAIN_THREAD_EM_ASM({
        const s = UTF8ToString($0, $1);
        if (Module.orvaneConsole) Module.orvaneConsole(s);
    }, copy.data(), static_cast<int>(copy.size()));
}

void ClearConsole() {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneConsoleClear) Module.orvaneConsoleClear();
    });
}

void LogDiagnostic(std::string_view line) {
    const std::string copy(line);
    MAIN_THREAD_EM_ASM({
        console.warn(UTF8ToString($0, $1).trimEnd());
    }, copy.data(), static_cast<int>(copy.size()));
}

void PageEnded(int code) {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneEnded) Module.orvaneEnded($0);
    }, code);
}

bool FixedClock(char* out, int size) {
    return MAIN_THREAD_EM_ASM_INT({
        const clock = Module.orvaneFixedClock;
        if (!clock) return 0;
        stringToUTF8(clock, $0, $1);
        return 1;
    }, out, size) != 0;
}

void ShowingPicture(std::string_view text) {
    const std::string copy(text);
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneShowingPicture) Module.orvaneShowingPicture(UTF8ToString($0, $1));
    }, copy.data(), static_cast<int>(copy.size()));
}

// clang-format on

}  // namespace orvane::web
