// Placeholder window backend until SDL lands: graphics is never available.
#include "platform/sdl/sdl_platform.h"

#include <unistd.h>

#include <cstdio>

namespace orvane {

struct SdlPlatform::State {};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {}
SdlPlatform::~SdlPlatform() = default;

bool SdlPlatform::SetVideoMode(VideoMode mode) { return mode == VideoMode::Previous; }
bool SdlPlatform::KeyPending() { return false; }
int SdlPlatform::ReadKey() {
    ExitProgram(0);
}
void SdlPlatform::ConsoleWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
void SdlPlatform::ErrorWrite(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}
void SdlPlatform::Bell() {
    CountBell();
    ConsoleWrite("\a");
}
void SdlPlatform::ConsoleWaitKey() {
    char c;
    [[maybe_unused]] ssize_t n = ::read(STDIN_FILENO, &c, 1);
}

}  // namespace orvane
