// SPDX-License-Identifier: MIT
// The deep text of a view and the rules that move it, in exact decimals.
#include "deepview/view_place.h"

#include <algorithm>

#include "colour/colour_options.h"

namespace orvane {

namespace {

// Some million times finer than a pixel: the pixel is 4 / (ZOOM min(W, H)), and min(W, H) is
// below 10^5.
constexpr long kPlacesBelowPixel = 7;

// A pinch's factor keeps this many significant digits: each pinch lengthens ZOOM by as many at
// most, as a halving lengthens it by one.
constexpr long kScaleDigits = 3;

// The point under pixel (x, y)'s centre is at the centre plus these half-pixel offsets.
std::pair<long, long> HalfPixelOffsets(int width, int height, int x, int y) {
    return {2L * x + 1 - width, 2L * y + 1 - height};
}

}  // namespace

DeepText ViewPlace::Deep() const {
    DeepText deep;
    deep.re = re.Plain();
    deep.im = im.Plain();
    deep.zoom = zoom.Scientific();
    deep.iter = iter;
    deep.options = extra;
    return deep;
}

std::optional<ViewPlace> ViewPlace::OfDeep(const DeepText& deep, std::string& error) {
    ViewPlace place;
    const std::optional<Decimal> re = Decimal::Parse(deep.re), im = Decimal::Parse(deep.im),
                                 zoom = Decimal::Parse(deep.zoom);
    if (!re || !im || !zoom || zoom->sign() <= 0) {
        error = "not a deep text the view can show";
        return std::nullopt;
    }
    place.re = *re;
    place.im = *im;
    place.zoom = *zoom;
    place.iter = static_cast<long>(deep.iter);
    place.extra = deep.options;
    // The colouring's options are the colour room's to check, as a render checks them.
    if (!ColouringFromOptions(place.extra, error)) return std::nullopt;
    return place;
}

std::optional<ViewPlace> ViewPlace::Parse(std::string_view text, std::string& error) {
    DeepText deep;
    if (!ParseDeepTextOrLocation(text, deep, error)) return std::nullopt;
    return OfDeep(deep, error);
}

Colouring ColouringOf(const ViewPlace& place) {
    // A place's options were checked when it was read.
    std::string error;
    std::optional<Colouring> c = ColouringFromOptions(place.extra, error);
    return c ? *c : Colouring{};
}

long CentrePlace(const Decimal& zoom, int width, int height) {
    const long side_digits = std::to_string(std::min(width, height)).size();
    return -(zoom.LeadingPlace() + side_digits + kPlacesBelowPixel);
}

ViewPlace ZoomedAbout(const ViewPlace& place, int width, int height, int x, int y, int k) {
    ViewPlace next = place;
    next.zoom = place.zoom.TimesPowerOfTwo(k);
    // The centre moves by (1 - 2^-k) of the point's offset from it, which is its half-pixel
    // offset o times 2 / (ZOOM S): by o (2^(k+1) - 2) / (ZOOM S 2^k) for k > 0, and by
    // o (2 - 2^(1-k)) / (ZOOM S) for k < 0.
    const long side = std::min(width, height);
    mpz_class factor;
    long denominator = side;
    if (k >= 0) {
        factor = (mpz_class(1) << (k + 1)) - 2;
        denominator <<= k;
    } else {
        factor = 2 - (mpz_class(1) << (1 - k));
    }
    const auto [ox, oy] = HalfPixelOffsets(width, height, x, y);
    const long at =
        std::min(CentrePlace(next.zoom, width, height), CentrePlace(place.zoom, width, height));
    next.re = place.re + Decimal::Ratio(factor * ox, place.zoom, denominator, at);
    next.im = place.im + -Decimal::Ratio(factor * oy, place.zoom, denominator, at);
    return next;
}

ViewPlace ZoomedByScale(const ViewPlace& place, int width, int height, int x, int y, double scale) {
    if (!(scale > 0)) return place;
    const Decimal factor0 = Decimal::FromDouble(std::clamp(scale, 1.0 / 256, 256.0));
    const Decimal factor = factor0.Rounded(factor0.LeadingPlace() - kScaleDigits + 1);
    ViewPlace next = place;
    next.zoom = place.zoom * factor;
    // The point at half-pixel offset o is at o 2 / (Z S) from the centre before and
    // o 2 / (Z' S) after: the centre moves by o 2 (Z' - Z) / (Z Z' S).
    const Decimal change = next.zoom + -place.zoom;
    if (change.sign() == 0) return place;
    const Decimal both = place.zoom * next.zoom;
    const Decimal divisor(both.digits(), both.exponent() - change.exponent());
    const long side = std::min(width, height);
    const auto [ox, oy] = HalfPixelOffsets(width, height, x, y);
    const long at =
        std::min(CentrePlace(next.zoom, width, height), CentrePlace(place.zoom, width, height));
    const mpz_class twice = 2 * change.digits();
    next.re = place.re + Decimal::Ratio(twice * ox, divisor, side, at);
    next.im = place.im + -Decimal::Ratio(twice * oy, divisor, side, at);
    return next;
}

ViewPlace Panned(const ViewPlace& place, int width, int height, int dx, int dy) {
    ViewPlace next = place;
    // A pixel is 4 / (ZOOM S); the picture follows the pointer, so the centre goes the other way
    // (and y grows downwards).
    const long side = std::min(width, height);
    const long at = CentrePlace(place.zoom, width, height);
    next.re = place.re + Decimal::Ratio(mpz_class(-4L * dx), place.zoom, side, at);
    next.im = place.im + Decimal::Ratio(mpz_class(4L * dy), place.zoom, side, at);
    return next;
}

}  // namespace orvane
