// SPDX-License-Identifier: MIT
// Capturing the image area for an image file or the shell's snapshot.
#include "files/image_capture.h"

#include "core/panel_frame.h"

namespace orvane {

bool CaptureImageArea(Program& p, Block& screen_save) {
    const Params& a = p.params;
    Screen& s = p.screen();
    SetImageArea(p);
    const double x1 = static_cast<double>(a.ULCX) - a.INFL,
                 y1 = static_cast<double>(a.ULCY) + a.INFL;
    const bool fits =
        s.ImageSize(x1, y1, a.LRCX, a.LRCY) == static_cast<std::int32_t>(screen_save.size());
    if (fits) s.GetImage(x1, y1, a.LRCX, a.LRCY, screen_save.data());
    ReturnToPanel(p);
    return fits;
}

}  // namespace orvane
