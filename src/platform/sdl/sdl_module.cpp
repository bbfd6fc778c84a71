// SPDX-License-Identifier: MIT
// The factory of the window module: the backend is made and destroyed in the module that holds
// its code and links SDL.
#include "platform/sdl/sdl_module.h"

#include <new>

#include "platform/sdl/sdl_platform.h"

extern "C" {

orvane::Platform* orvane_window_create() noexcept {
    try {
        return new orvane::SdlPlatform;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void orvane_window_destroy(orvane::Platform* platform) noexcept {
    delete platform;
}
}
