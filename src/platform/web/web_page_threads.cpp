// SPDX-License-Identifier: MIT
// The page as the threaded build's program reaches it from its own worker. Everything that
// touches the page (canvas, sound, console, storage, the page's hooks) runs on the page's
// thread. What the program needs no answer to (drawing, sound, the console's lines, the
// address) is handed over without waiting: the page's thread takes up a call from a worker
// when it gets to it, which is often a frame later, and a calculation waiting for that would
// take twice as long. What needs an answer waits for it, which the program's worker may. The
// handed-over calls run in the order they were made, the answered ones after them. The page
// keeps its state on its Module object, as in the one-thread build (web_page.cpp).
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/web/web_page.h"

namespace orvane::web {

namespace {

// A copy of `text` that the page's thread frees once it has read it (null when there is no
// memory for one: the call is then left out).
char* CopyForPage(std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace

// The JavaScript bodies are not C++: the formatter keeps out of them.
// clang-format off

void PutCanvas(const std::uint32_t* rgba, int first, int rows) {
    // The page's thread copies the rows when it gets to them: by then they may be newer still,
    // never older. ImageData takes no shared memory, hence the copy, into one frame's room kept
    // for it (a new one each time cost as long as drawing).
    MAIN_THREAD_ASYNC_EM_ASM({
        const canvas = Module['canvas'];
        if (!canvas) return;
        if (!Module.orvaneContext) Module.orvaneContext = canvas.getContext('2d', {alpha: false});
        if (!Module.orvaneFrame) Module.orvaneFrame = new ArrayBuffer(640 * 480 * 4);
        const start = $0 + $1 * 640 * 4;
        const bytes = $2 * 640 * 4;
        const pixels = new Uint8ClampedArray(Module.orvaneFrame, 0, bytes);
        pixels.set(HEAPU8.subarray(start, start + bytes));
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
        Module.orvaneLastWait = performance.now();
        if (Module.orvaneFirstWait === undefined) Module.orvaneFirstWait = Module.orvaneLastWait;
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
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module.orvaneBeep) Module.orvaneBeep();
    });
}

void AppendConsole(std::string_view text) {
    char* copy = CopyForPage(text);
    if (copy == nullptr) return;
    MAIN_THREAD_ASYNC_EM_ASM({
        const s = UTF8ToString($0, $1);
        _free($0);
        if (Module.orvaneConsole) Module.orvaneConsole(s);
    }, copy, static_cast<int>(text.size()));
}

void ClearConsole() {
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module.orvaneConsoleClear) Module.orvaneConsoleClear();
    });
}

void LogDiagnostic(std::string_view line) {
    char* copy = CopyForPage(line);
    if (copy == nullptr) return;
    MAIN_THREAD_ASYNC_EM_ASM({
        const s = UTF8ToString($0, $1);
        _free($0);
        console.warn(s.trimEnd());
    }, copy, static_cast<int>(line.size()));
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
    char* copy = CopyForPage(text);
    if (copy == nullptr) return;
    MAIN_THREAD_ASYNC_EM_ASM({
        const s = UTF8ToString($0, $1);
        _free($0);
        if (Module.orvaneShowingPicture) Module.orvaneShowingPicture(s);
    }, copy, static_cast<int>(text.size()));
}

// clang-format on

}  // namespace orvane::web
