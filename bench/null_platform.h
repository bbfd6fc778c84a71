// A platform for benchmarks: no key is ever pending, the bell and the console are silent. The
// engines then run every picture to the end in one call.
#pragma once

#include "platform/platform.h"

namespace orvane::bench {

class NullPlatform final : public Platform {
  public:
    bool SetVideoMode(VideoMode) override { return true; }
    bool KeyPending() override { return false; }
    int ReadKey() override { return ' '; }
    void ConsoleWrite(std::string_view) override {}
    void ErrorWrite(std::string_view) override {}
    void Bell() override {}
    void ConsoleWaitKey() override {}
};

}  // namespace orvane::bench
