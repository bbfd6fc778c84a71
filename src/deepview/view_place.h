// SPDX-License-Identifier: MIT
// Where the deep view looks: its centre and zoom as exact decimals, its iterations, and the
// rest of its deep text (deep/deep_text.h: RE,IM,ZOOM,ITER[,key=value...]) as it was given; and
// the rules that move it. A W x H view shows the point
//   re = RE + (x + 1/2 - W/2) s,  im = IM - (y + 1/2 - H/2) s,  s = 4 / (ZOOM min(W, H))
// under the centre of pixel (x, y), counted from the top left. A zoom by 2^k about a pixel
// keeps the point under that pixel's centre where it is and multiplies ZOOM by 2^k exactly; the
// new centre is rounded to a place some million times finer than a pixel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "colour/colouring.h"
#include "deep/deep_text.h"
#include "deepview/decimal.h"

namespace orvane {

struct ViewPlace {
    static constexpr long kMinIter = 1, kMaxIter = DeepText::kMaxIter;

    Decimal re, im, zoom;
    long iter = 1000;
    // key=value fields after ITER, kept in order as given.
    std::vector<std::pair<std::string, std::string>> extra;

    // The deep text: RE,IM in positional notation, ZOOM in scientific notation, ITER.
    DeepText Deep() const;
    std::string Text() const { return FormatDeepText(Deep()); }
    // The place of a deep text, or of a location file's contents; nothing, with the deep text's
    // reason in `error`, for anything else. A line end after a deep text is no part of it.
    static std::optional<ViewPlace> Parse(std::string_view text, std::string& error);
    static std::optional<ViewPlace> OfDeep(const DeepText& deep, std::string& error);

    bool operator==(const ViewPlace&) const = default;
};

// The colouring the place's options name (colour/colour_options.h); the screen's when they
// name none.
Colouring ColouringOf(const ViewPlace& place);

// The view zoomed by 2^k (k from -8 to 8) about the centre of pixel (x, y) of a width x height
// view.
ViewPlace ZoomedAbout(const ViewPlace& place, int width, int height, int x, int y, int k);
// The view zoomed by about `scale` (a pinch's; 2^-8 to 2^8 at most) about the centre of pixel
// (x, y): ZOOM times `scale` to three significant digits, exactly, and the centre moved so that
// the point under the pixel's centre stays, as for a power of 2 (which it is for 2^-4 to 2^8).
ViewPlace ZoomedByScale(const ViewPlace& place, int width, int height, int x, int y, double scale);
// The view moved so that what was under pixel (x, y) is under (x + dx, y + dy).
ViewPlace Panned(const ViewPlace& place, int width, int height, int dx, int dy);
// The place of the digit the view's centre is rounded to after a move at `zoom` on a view of
// this size: far below one pixel.
long CentrePlace(const Decimal& zoom, int width, int height);

}  // namespace orvane
