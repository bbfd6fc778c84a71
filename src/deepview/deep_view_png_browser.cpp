// SPDX-License-Identifier: MIT
// The deep view's PNG in the browser builds, which have no PNG library: S says that the page
// saves none (the browser's own screenshot of the page keeps what the view shows).
#include "deepview/deep_view.h"

namespace orvane {

bool DeepView::WritePng(const std::string& path, std::string& error) {
    error = "the page writes no PNG: " + path;
    return false;
}

void DeepView::SaveImage(SecondScreenHost& host) {
    (void)host;
    message_ = "not saved: the page saves no PNG";
}

}  // namespace orvane
