// SPDX-License-Identifier: MIT
// The deep view's PNG in the browser builds, which have no PNG library of their own: S hands
// the page the colours shown and the deep text, and the page makes the PNG (its canvas's
// encoder) and offers it as a download, named as the window names it.
#include <cstdio>

#include "deepview/deep_view.h"

namespace orvane {

bool DeepView::WritePng(const std::string& path, std::string& error) {
    error = "the page writes no PNG file: " + path;
    return false;
}

void DeepView::SaveImage(SecondScreenHost& host) {
    if (!has_picture()) {
        message_ = "no picture to save yet";
        return;
    }
    const LocalTime t = platform_.Now();
    char name[64];
    std::snprintf(name, sizeof name, "orvane-deep-%04d%02d%02d-%02d%02d%02d.png", t.year, t.month,
                  t.day, t.hour, t.minute, t.second);
    const std::vector<std::uint32_t>& colours = Colours();
    std::string error;
    if (host.OfferPng(colours.data(), width_, height_, name, std::string(kDeepPicturePngKeyword),
                      place_.Text(), error)) {
        message_ = std::string("saved ") + name;
    } else {
        message_ = "not saved: " + error;
    }
}

}  // namespace orvane
