// SPDX-License-Identifier: MIT
// A platform for benchmarks: no key is ever pending, the bell and the console are silent. The
// engines then run every picture to the end in one call.
#pragma once

#include <limits>

#include "platform/platform.h"

namespace orvane::bench {

class NullPlatform final : public Platform {
  public:
    bool SetVideoMode(VideoMode) override { return true; }
    bool PollKey() override {
        GrantQuietPolls(std::numeric_limits<long>::max());  // as a headless run without keys
        return false;
    }
    int TakeKey() override { return ' '; }
    void ConsoleWrite(std::string_view) override {}
    void ErrorWrite(std::string_view) override {}
    void Bell() override {}
    void ConsoleWaitKey() override {}
};

}  // namespace orvane::bench
