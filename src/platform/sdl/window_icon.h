// SPDX-License-Identifier: MIT
// The window's icon: the program's icon picture (packaging/icon_render.cpp), rendered at build
// time into the window module's data, so that the window needs no icon file at run time.
#pragma once

namespace orvane {

extern const int kWindowIconSize;              // pixels per side
extern const unsigned char kWindowIconRgba[];  // kWindowIconSize^2 pixels, R G B A bytes each

}  // namespace orvane
