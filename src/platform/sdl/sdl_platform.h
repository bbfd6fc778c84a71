// The real window: SDL2, 640 x 480 logical pixels scaled by whole numbers.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace orvane {

class SdlPlatform final : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;

    bool SetVideoMode(VideoMode mode) override;
    bool KeyPending() override;
    int ReadKey() override;
    void ConsoleWrite(std::string_view text) override;
    void ErrorWrite(std::string_view text) override;
    void Bell() override;
    void ConsoleWaitKey() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orvane
