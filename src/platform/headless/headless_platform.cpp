// SPDX-License-Identifier: MIT
// Scripted keyboard and console for headless runs. A key with <after N> is typed just before
// the N-th KeyPending call counted from the previous read (or the start), so a running
// calculation stops after exactly N samples; if the program waits in ReadKey sooner, it is
// typed then. The two codes of an extended key are typed together.
#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <limits>

#include "platform/terminal.h"

namespace orvane {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptKey> script, FaultPlan faults,
                                   std::optional<LocalTime> fixed_time)
    : Platform(std::move(faults)), script_(std::move(script)), fixed_time_(fixed_time) {}

bool HeadlessPlatform::SetVideoMode(VideoMode mode) {
    if (mode == VideoMode::Previous) return true;
    ++graphics_mode_sets_;
    return fail_graphics_from_ == 0 || graphics_mode_sets_ < fail_graphics_from_;
}

void HeadlessPlatform::TypeNext() {
    for (int code : script_[next_].codes) typed_.push_back(code);
    ++next_;
}

bool HeadlessPlatform::PollKey() {
    if (!typed_.empty()) return true;
    if (next_ < script_.size() && script_[next_].after > 0) {
        if (++polls_since_read_ >= script_[next_].after) {
            TypeNext();
            return true;
        }
        // Until the poll that types it, every poll answers false.
        const long quiet = script_[next_].after - polls_since_read_ - 1;
        polls_since_read_ += quiet;
        GrantQuietPolls(quiet);
        return false;
    }
    // Nothing is typed before the next ReadKey.
    GrantQuietPolls(std::numeric_limits<long>::max());
    return false;
}

int HeadlessPlatform::TakeKey() {
    if (typed_.empty()) {
        if (next_ >= script_.size()) ExitProgram(0);  // the script is used up
        TypeNext();
    }
    const int code = typed_.front();
    typed_.pop_front();
    polls_since_read_ = 0;
    return code;
}

void HeadlessPlatform::ConsoleWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void HeadlessPlatform::ErrorWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void HeadlessPlatform::Bell() {
    CountBell();
    ConsoleWrite("\a");
}

void HeadlessPlatform::ConsoleWaitKey() {
    ReadTerminalKey();  // the end of input counts as a key
}

LocalTime HeadlessPlatform::Now() { return fixed_time_ ? *fixed_time_ : Platform::Now(); }

}  // namespace orvane
