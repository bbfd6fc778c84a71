// SPDX-License-Identifier: MIT
// The EM_JS side of the page, for the one-thread build (web_page_threads.cpp is the threaded
// build's). State the page keeps between calls (the canvas context, the audio
// context, the pending wake-up) lives on the Module object, not in the program.
#include "platform/web/web_page.h"

#include <emscripten.h>

#include <string>

namespace orvane::web {

namespace {

// The JavaScript bodies are not C++: the formatter keeps out of them.
// clang-format off
EM_JS(void, JsPutCanvas, (const std::uint32_t* rgba, int first, int rows), {
    const canvas = Module['canvas'];
    if (!canvas) return;
    if (!Module.orvaneContext) Module.orvaneContext = canvas.getContext('2d', {alpha: false});
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba + first * 640 * 4, rows * 640 * 4);
    Module.orvaneContext.putImageData(new ImageData(pixels, 640, rows), 0, first);
});

// A message to the page's own port comes back as the next task, without the clamping that
// nested timers get, so that a calculation loses no time to its yields.
EM_ASYNC_JS(void, JsYield, (), {
    if (!Module.orvaneChannel) {
        Module.orvaneChannel = new MessageChannel();
        Module.orvaneChannel.port1.onmessage = () => {
            const resume = Module.orvaneYielded;
            Module.orvaneYielded = null;
            if (resume) resume();
        };
    }
    await new Promise(resolve => {
        Module.orvaneYielded = resolve;
        Module.orvaneChannel.port2.postMessage(0);
    });
});

EM_ASYNC_JS(void, JsWaitForWake, (), {
    Module.orvaneLastWait = performance.now();
    if (Module.orvaneFirstWait === undefined) Module.orvaneFirstWait = Module.orvaneLastWait;
    await new Promise(resolve => { Module.orvaneWake = resolve; });
});

EM_JS(void, JsWake, (), {
    const wake = Module.orvaneWake;
    Module.orvaneWake = null;
    if (wake) wake();
});

EM_JS(double, JsNow, (), { return performance.now(); });

EM_JS(void, JsUnlockAudio, (), {
    if (Module.orvaneUnlockAudio) Module.orvaneUnlockAudio();
});

EM_JS(void, JsBeep, (), {
    if (Module.orvaneBeep) Module.orvaneBeep();
});

EM_JS(void, JsAppendConsole, (const char* text, int size), {
    const s = UTF8ToString(text, size);
    if (Module.orvaneConsole) Module.orvaneConsole(s);
});

EM_JS(void, JsClearConsole, (), {
    if (Module.orvaneConsoleClear) Module.orvaneConsoleClear();
});

EM_JS(void, JsLogDiagnostic, (const char* text, int size), {
    console.warn(UTF8ToString(text, size).trimEnd());
});

EM_JS(void, JsPageEnded, (int code), {
    if (Module.orvaneEnded) Module.orvaneEnded(code);
});

EM_JS(int, JsFixedClock, (char* out, int size), {
    const clock = Module.orvaneFixedClock;
    if (!clock) return 0;
    stringToUTF8(clock, out, size);
    return 1;
});

EM_JS(void, JsShowingPicture, (const char* text, int size), {
    if (Module.orvaneShowingPicture) Module.orvaneShowingPicture(UTF8ToString(text, size));
});

// clang-format on

}  // namespace

void PutCanvas(const std::uint32_t* rgba, int first, int rows) {
    JsPutCanvas(rgba, first, rows);
}
void YieldToBrowser() {
    JsYield();
}
void WaitForWake() {
    JsWaitForWake();
}
void WakeProgram() {
    JsWake();
}
void ReportWaiting(unsigned) {}
double NowMs() {
    return JsNow();
}
void UnlockAudio() {
    JsUnlockAudio();
}
void Beep() {
    JsBeep();
}
void AppendConsole(std::string_view text) {
    JsAppendConsole(text.data(), static_cast<int>(text.size()));
}
void ClearConsole() {
    JsClearConsole();
}
void LogDiagnostic(std::string_view line) {
    JsLogDiagnostic(line.data(), static_cast<int>(line.size()));
}
void PageEnded(int code) {
    JsPageEnded(code);
}
bool FixedClock(char* out, int size) {
    return JsFixedClock(out, size) != 0;
}
void ShowingPicture(std::string_view text) {
    JsShowingPicture(text.data(), static_cast<int>(text.size()));
}

}  // namespace orvane::web
