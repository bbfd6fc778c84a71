// SPDX-License-Identifier: MIT
// The page's second screen: its canvas shown and drawn through the page's script
// (web/orvane-view.js, on the page's thread in either build), its events queued here.
#include "platform/web/web_second_screen.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/web/web_keys.h"
#include "platform/web/web_page.h"

namespace orvane {

namespace {

// The second screen's canvas, made by the page's script.
constexpr const char* kViewTarget = "#deep-view";
// While a picture is calculated in the one-thread build, the page gets its turn this often.
constexpr double kFrameMs = 1000.0 / 60.0;

BrowserKey KeyOf(const EmscriptenKeyboardEvent* event) {
    return BrowserKey{event->key,          event->location == DOM_KEY_LOCATION_NUMPAD,
                      event->ctrlKey != 0, event->altKey != 0,
                      event->metaKey != 0, event->shiftKey != 0,
                      event->code};
}

EM_BOOL OnViewKey(int type, const EmscriptenKeyboardEvent* event, void* user_data) {
    const int key = TranslateViewKey(KeyOf(event));
    if (key == 0) return EM_FALSE;  // the browser's (Ctrl+V among them: its paste brings the text)
    ViewEvent view;
    view.kind = type == EMSCRIPTEN_EVENT_KEYUP ? ViewEvent::Kind::KeyUp : ViewEvent::Kind::Key;
    view.key = key;
    static_cast<WebSecondScreenHost*>(user_data)->Deliver(view);
    return EM_TRUE;
}

void ListenToKeys(WebSecondScreenHost* host) {
    const auto callback = host != nullptr ? OnViewKey : nullptr;
    emscripten_set_keydown_callback_on_thread(kViewTarget, host, EM_FALSE, callback,
                                              EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD);
    emscripten_set_keyup_callback_on_thread(kViewTarget, host, EM_FALSE, callback,
                                            EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD);
}

// A copy of `text` that the page's thread frees once it has read it (null without memory).
char* CopyForPage(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

// The JavaScript bodies are not C++: the formatter keeps out of them.
// clang-format off

WebSecondScreenHost::WebSecondScreenHost() {
    const int size = MAIN_THREAD_EM_ASM_INT({
        return Module.orvaneViewOpen ? Module.orvaneViewOpen($0) : 0;
    }, this);
    if (size > 0) {
        width_ = size >> 16;
        height_ = size & 0xFFFF;
    }
    ListenToKeys(this);
}

WebSecondScreenHost::~WebSecondScreenHost() {
    ListenToKeys(nullptr);
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneViewClose) Module.orvaneViewClose();
    });
}

void WebSecondScreenHost::Deliver(const ViewEvent& event) {
    unsigned delivered = 0;
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(event);
        delivered = ++delivered_;
    }
    arrived_.notify_one();
    // On the page's thread: the page counts the second screen busy until it has taken this one.
    EM_ASM({
        Module.orvaneViewDelivered = $0;
        Module.orvaneViewIdle = false;
    }, delivered);
    if constexpr (!web::kProgramOnWorker) web::WakeProgram();
}

void WebSecondScreenHost::Paste(std::string text) {
    {
        const std::lock_guard lock(mutex_);
        pasted_ = std::move(text);
    }
    ViewEvent paste;
    paste.key = 22;
    Deliver(paste);
}

bool WebSecondScreenHost::Take(ViewEvent& event) {
    {
        const std::lock_guard lock(mutex_);
        if (events_.empty()) return false;
        event = events_.front();
        events_.pop_front();
    }
    ++taken_;
    if (event.kind == ViewEvent::Kind::Resize) {
        width_ = std::max(1, event.x);
        height_ = std::max(1, event.y);
    }
    return true;
}

bool WebSecondScreenHost::PollEvent(ViewEvent& event) {
    if constexpr (!web::kProgramOnWorker) {
        // Events reach the queue only while the page has its turn.
        const double now = web::NowMs();
        if (now >= next_yield_) {
            web::YieldToBrowser();
            next_yield_ = web::NowMs() + kFrameMs;
        }
    }
    return Take(event);
}

bool WebSecondScreenHost::WaitEvent(ViewEvent& event) {
    while (!Take(event)) {
        // After what was drawn before it: the page counts the second screen as waiting only
        // once the canvas shows what it waits on, and only if no event came meanwhile.
        MAIN_THREAD_ASYNC_EM_ASM({
            if ((Module.orvaneViewDelivered | 0) === $0) Module.orvaneViewIdle = true;
        }, taken_);
        if constexpr (web::kProgramOnWorker) {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return !events_.empty(); });
        } else {
            web::WaitForWake();
        }
    }
    return true;
}

void WebSecondScreenHost::Present(const std::uint32_t* pixels, int width, int height) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    rgba_.resize(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = pixels[i];
        rgba_[4 * i] = static_cast<std::uint8_t>(p >> 16);
        rgba_[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba_[4 * i + 2] = static_cast<std::uint8_t>(p);
        rgba_[4 * i + 3] = 0xFF;
    }
    // Waited for: the page copies the pixels out of the program's memory before it goes on
    // (ImageData takes no shared memory, the threaded build's).
    MAIN_THREAD_EM_ASM({
        if (!Module.orvaneViewPresent) return;
        const bytes = HEAPU8.slice($0, $0 + $1 * $2 * 4);
        Module.orvaneViewPresent(new Uint8ClampedArray(bytes.buffer), $1, $2);
    }, rgba_.data(), width, height);
}

std::string WebSecondScreenHost::Clipboard() {
    const std::lock_guard lock(mutex_);
    return pasted_;
}

void WebSecondScreenHost::SetClipboard(const std::string& text) {
    char* copy = CopyForPage(text);
    if (copy == nullptr) return;
    MAIN_THREAD_ASYNC_EM_ASM({
        const s = UTF8ToString($0);
        _free($0);
        if (Module.orvaneViewCopy) Module.orvaneViewCopy(s);
    }, copy);
}

void WebSecondScreenHost::Tell(const std::string& message) {
    web::LogDiagnostic(message);
}

void WebSecondScreenHost::ShowingView(const std::string& text) {
    char* copy = CopyForPage(text);
    if (copy == nullptr) return;
    MAIN_THREAD_ASYNC_EM_ASM({
        const s = UTF8ToString($0);
        _free($0);
        if (Module.orvaneShowingView) Module.orvaneShowingView(s);
    }, copy);
}

bool WebSecondScreenHost::OfferPng(const std::uint32_t* pixels, int width, int height,
                                   const std::string& name, const std::string& keyword,
                                   const std::string& text, std::string& error) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
        rgba[4 * i + 3] = 0xFF;
    }
    // Waited for: the page copies the pixels and the texts before it goes on.
    const int offered = MAIN_THREAD_EM_ASM_INT({
        if (!Module.orvaneViewOfferPng) return 0;
        const bytes = HEAPU8.slice($0, $0 + $1 * $2 * 4);
        Module.orvaneViewOfferPng(new Uint8ClampedArray(bytes.buffer), $1, $2, UTF8ToString($3),
                                  UTF8ToString($4), UTF8ToString($5));
        return 1;
    }, rgba.data(), width, height, name.c_str(), keyword.c_str(), text.c_str());
    if (offered == 0) error = "the page offers no downloads";
    return offered != 0;
}

// clang-format on

}  // namespace orvane

extern "C" {

// The page's script hands over the canvas's pointer and finger events (web/orvane-view.js): the
// kind as ViewEvent::Kind numbers it, device pixels from the canvas's top left.
EMSCRIPTEN_KEEPALIVE void orvane_view_event(orvane::WebSecondScreenHost* host, int kind, int key,
                                            int x, int y, double scale) {
    if (kind < 0 || kind > static_cast<int>(orvane::ViewEvent::Kind::Close)) return;
    orvane::ViewEvent event;
    event.kind = static_cast<orvane::ViewEvent::Kind>(kind);
    event.key = key;
    event.x = x;
    event.y = y;
    event.scale = scale;
    host->Deliver(event);
}

// The text of a paste on the canvas (the page's script's copy, which it frees).
EMSCRIPTEN_KEEPALIVE void orvane_view_paste(orvane::WebSecondScreenHost* host, const char* text) {
    host->Paste(text);
}
}
