// SPDX-License-Identifier: MIT
// The entry points of the window module (orvane-window.so): the one factory the executable looks
// up by name after loading it, and its counterpart that destroys what it made. Nothing else of
// the module is reached by name.
#pragma once

#include "platform/platform.h"

extern "C" {

// A new SdlPlatform, or null when there was no memory for it. The window is not open yet.
orvane::Platform* orvane_window_create() noexcept;
// Destroys a platform made by orvane_window_create.
void orvane_window_destroy(orvane::Platform* platform) noexcept;
}

namespace orvane {

inline constexpr char kWindowCreateSymbol[] = "orvane_window_create";
inline constexpr char kWindowDestroySymbol[] = "orvane_window_destroy";

}  // namespace orvane
