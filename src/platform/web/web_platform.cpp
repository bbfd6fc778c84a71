// SPDX-License-Identifier: MIT
// The browser backend's services: canvas, keyboard, console, bell, storage, shell and clock.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/clock_text.h"
#include "platform/poll_pacing.h"
#include "platform/present_band.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_page.h"
#include "platform/web/web_second_screen.h"
#include "platform/web/web_storage.h"

namespace orvane {

namespace {
// KeyPending looks at the clock (a call into the browser) only about this often
// (platform/poll_pacing.h).
constexpr double kClockCheckMs = 0.25;
// A calculation gives the browser its turn (and shows its progress) about once per frame.
constexpr double kFrameMs = 1000.0 / 60.0;
}  // namespace

struct WebPlatform::State {
    // The key handler runs on the page's thread; in the threaded build the program reads the
    // keys on its own worker, and waits on `typed` for them.
    std::mutex keys_mutex;
    std::condition_variable typed;
    std::deque<int> keys;        // codes of the keys typed, not yet read
    unsigned presses = 0;        // key events that gave codes
    bool second_wanted = false;  // F12 was pressed: the second screen is to open
    PollPacing pacing;
    double last_check = 0;
    double next_yield = 0;
    std::uint64_t presented_generation = 0;
    bool presented = false;
    // What the canvas shows, so that a present converts and draws only the band of rows that
    // changed: during a calculation that is a few rows.
    PresentBand band{PixelLayout::RgbaBytes};
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(Screen::kWidth * Screen::kHeight);
    // When the first storage step since the program last took a key began (negative: none
    // yet): what one key sets off, a save say, has one bound for all its steps.
    double storage_since = -1;
};

namespace {

// The milliseconds the storage steps of the work under way have spent of their bound.
double StorageSpent(WebPlatform::State& s) {
    const double now = web::NowMs();
    if (s.storage_since < 0) s.storage_since = now;
    return now - s.storage_since;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* user_data) {
    auto& s = *static_cast<WebPlatform::State*>(user_data);
    web::UnlockAudio();  // a key is the first moment the browser allows sound
    const BrowserKey key{event->key,          event->location == DOM_KEY_LOCATION_NUMPAD,
                         event->ctrlKey != 0, event->altKey != 0,
                         event->metaKey != 0, event->shiftKey != 0,
                         event->code};
    const std::vector<int> codes = TranslateBrowserKey(key);
    const bool second = IsSecondScreenKey(key);
    if (codes.empty() && !second) return EM_FALSE;  // the browser's key: it does what it does
    {
        const std::lock_guard lock(s.keys_mutex);
        s.keys.insert(s.keys.end(), codes.begin(), codes.end());
        if (second) s.second_wanted = true;
        ++s.presses;
    }
    s.typed.notify_one();
    web::WakeProgram();
    return EM_TRUE;  // the program's key: no scrolling, no find
}

// Keys reach the program while the canvas has the focus; the page's controls have theirs.
constexpr const char* kKeyTarget = "#screen";

bool HasKey(WebPlatform::State& s) {
    const std::lock_guard lock(s.keys_mutex);
    return !s.keys.empty();
}

bool TakeSecondWanted(WebPlatform::State& s) {
    const std::lock_guard lock(s.keys_mutex);
    const bool wanted = s.second_wanted;
    s.second_wanted = false;
    return wanted;
}

// Sleeps until a key is queued (or, in the one-thread build, until the page wakes it).
void WaitForKey(WebPlatform::State& s) {
    if constexpr (web::kProgramOnWorker) {
        std::unique_lock lock(s.keys_mutex);
        if (!s.keys.empty()) return;
        web::ReportWaiting(s.presses);
        s.typed.wait(lock, [&s] { return !s.keys.empty() || s.second_wanted; });
    } else {
        web::WaitForWake();
    }
}

}  // namespace

namespace {

// A Web Lock of the tabs, held until the program lets go of it.
class TabLock final : public FileLock {
  public:
    explicit TabLock(int id) : id_(id) {}
    ~TabLock() override { web::ReleaseTabLock(id_); }

  private:
    int id_;
};

// The drives in the browser's storage that the tabs share (web_storage.h). The steps of what
// one key sets off share one bound (StorageSpent).
class WebStorage final : public Storage {
  public:
    explicit WebStorage(WebPlatform::State& state) : state_(state) {}
    void BeforeLook(const std::string& path, bool folder_of) override {
        web::PullFolder(path, folder_of, StorageSpent(state_));
    }
    bool BeforeRename(const std::string& from, const std::string& to) override {
        // Stored first: a file the storage refused never takes the name, in the tab or in the
        // storage, and an older file of that name stays as it was.
        return web::StoreRenamed(from, to, StorageSpent(state_));
    }
    bool BeforeDelete(const std::string& path) override {
        return web::RemoveStored(path, StorageSpent(state_));
    }
    LockAttempt TryLock(const std::string& lock_path) override {
        // Each lock file's name is one lock for all tabs of the site, as the file is for all
        // copies of the native program; another tab's lock is `busy` as another copy's flock is.
        LockAttempt attempt;
        const int id = web::TryTabLock(lock_path, attempt.error);
        if (id > 0) attempt.lock = std::make_unique<TabLock>(id);
        attempt.busy = id == 0;
        if (attempt.busy) attempt.error = "Resource temporarily unavailable";
        return attempt;
    }

  private:
    WebPlatform::State& state_;
};

}  // namespace

WebPlatform::WebPlatform() : state_(std::make_unique<State>()) {
    // Emscripten's C library starts with a file-creation mask of 0777, which would give the
    // files the program creates no permissions at all, and the browser's file system enforces
    // them: a saved picture could not be read back. The usual mask of a user's session instead.
    ::umask(022);
    UseStorage(std::make_unique<WebStorage>(*state_));
    // On the page's thread, in either build: that is where the event can still be kept from
    // the browser.
    emscripten_set_keydown_callback_on_thread(kKeyTarget, state_.get(), EM_FALSE, OnKeyDown,
                                              EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD);
}

WebPlatform::~WebPlatform() {
    emscripten_set_keydown_callback_on_thread(kKeyTarget, nullptr, EM_FALSE, nullptr,
                                              EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD);
}

bool WebPlatform::SetVideoMode(VideoMode mode) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.keys_mutex);
        s.keys.clear();  // keys typed for the other mode are not for the program
    }
    if (mode == VideoMode::Graphics640x480x16) {
        Present(true);
        ServeSecondScreen();
    }
    return true;
}

bool WebPlatform::ServeSecondScreen() {
    State& s = *state_;
    const bool first = TakeSecondScreenFirst();
    if (!TakeSecondWanted(s) && !first) return false;
    SecondScreen* second = second_screen();
    if (second == nullptr) return false;
    bool ended = false;
    {
        WebSecondScreenHost host;
        ended = second->Run(host) == SecondScreen::Left::Ended;
    }
    // An F12 typed while it ran (the key pad's, on the program's canvas) asks for nothing more.
    TakeSecondWanted(s);
    Present(true);
    if (ended) ExitProgram(0);
    return true;
}

void WebPlatform::Present(bool force) {
    State& s = *state_;
    const Screen& screen = this->screen();
    if (!force && s.presented && screen.generation() == s.presented_generation) return;
    if (force) s.band.Invalidate();
    const Band band = s.band.Update(screen);
    if (band.rows > 0) {
        s.band.Convert(band, s.frame.data() + band.first * Screen::kWidth,
                       Screen::kWidth * sizeof(std::uint32_t));
        web::PutCanvas(s.frame.data(), band.first, band.rows);
    }
    s.presented_generation = screen.generation();
    s.presented = true;
}

bool WebPlatform::PollKey() {
    State& s = *state_;
    if (ServeSecondScreen()) {
        s.last_check = web::NowMs();
        s.next_yield = s.last_check + kFrameMs;
    }
    if (HasKey(s)) return true;
    const double now = web::NowMs();
    const long grant = s.pacing.NextGrant(now - s.last_check, kClockCheckMs);
    s.last_check = now;
    // Keys arrive only while the browser has its turn; until the next look at the clock every
    // poll answers false.
    GrantQuietPolls(grant);
    if (now < s.next_yield) return false;
    Present(false);
    web::YieldToBrowser();
    s.last_check = web::NowMs();
    s.next_yield = s.last_check + kFrameMs;
    if (!HasKey(s)) return false;
    GrantQuietPolls(0);
    return true;
}

int WebPlatform::TakeKey() {
    State& s = *state_;
    while (!HasKey(s)) {
        if (ServeSecondScreen()) continue;
        Present(false);
        WaitForKey(s);
    }
    int code = 0;
    {
        const std::lock_guard lock(s.keys_mutex);
        code = s.keys.front();
        s.keys.pop_front();
    }
    s.storage_since = -1;  // the key's work is new work
    // What the key starts is shown once it has run a frame, so that a short calculation costs
    // no yield at all.
    s.last_check = web::NowMs();
    s.next_yield = s.last_check + kFrameMs;
    return code;
}

void WebPlatform::ConsoleWrite(std::string_view text) {
    web::AppendConsole(text);
}

void WebPlatform::ErrorWrite(std::string_view text) {
    web::AppendConsole(text);
}

void WebPlatform::DiagnosticWrite(std::string_view line) {
    web::LogDiagnostic(line);
}

void WebPlatform::Bell() {
    CountBell();
    web::Beep();
}

void WebPlatform::ConsoleWaitKey() {
    // The console's key is any key typed in the page.
    State& s = *state_;
    while (!HasKey(s)) {
        Present(false);
        WaitForKey(s);
    }
    {
        const std::lock_guard lock(s.keys_mutex);
        s.keys.clear();
    }
    s.storage_since = -1;
    // The console's lines were there for this key: the program has the screen again.
    web::ClearConsole();
}

int WebPlatform::RunShell(std::string& error) {
    error = "no command shell in a web browser";
    return -1;
}

LocalTime WebPlatform::Now() {
    char fixed[32];
    if (web::FixedClock(fixed, sizeof fixed)) {
        if (const std::optional<LocalTime> t = ParseClockText(fixed)) return *t;
    }
    return Platform::Now();
}

void WebPlatform::ShowingPicture(std::string_view text) {
    if (text == picture_text()) return;  // the address changes only when the picture does
    Platform::ShowingPicture(text);
    web::ShowingPicture(text);
}

void WebPlatform::ExitProgram(int code) {
    Present(false);
    // The runtime ends here without unwinding, so the keys are let go of now: from here on
    // they are the page's (its button to start again).
    emscripten_set_keydown_callback_on_thread(kKeyTarget, nullptr, EM_FALSE, nullptr,
                                              EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD);
    web::PageEnded(code);
    emscripten_force_exit(code);
    __builtin_unreachable();
}

}  // namespace orvane
