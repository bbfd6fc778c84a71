// SPDX-License-Identifier: MIT
// From the program's picture to the deep view's place.
#include "app/deep_entry.h"

namespace orvane {

namespace {
// 4 / SQSW is kept to this many significant digits.
constexpr long kZoomDigits = 17;
}  // namespace

ViewPlace PlaceOfPicture(const Params& params) {
    const Decimal ulcx = Decimal::FromDouble(params.ULCX), ulcy = Decimal::FromDouble(params.ULCY);
    const Decimal half = Decimal::FromDouble(params.SQSW).TimesPowerOfTwo(-1);
    ViewPlace place;
    place.re = ulcx + half;
    place.im = ulcy + -half;
    // 4 / SQSW: its leading digit is at floor(log10(4 / SQSW)), or one place lower.
    const Decimal sqsw = Decimal::FromDouble(params.SQSW > 0 ? params.SQSW : 4.0f);
    const Decimal rough = Decimal::Ratio(mpz_class(4), sqsw, 1, -sqsw.LeadingPlace() - 1);
    place.zoom = Decimal::Ratio(mpz_class(4), sqsw, 1, rough.LeadingPlace() - kZoomDigits + 1);
    place.iter = std::max<long>(params.ITER, ViewPlace::kMinIter);
    return place;
}

SecondScreen::Left ProgramDeepView::Run(SecondScreenHost& host) {
    if (first_) {
        view_.Open(*first_);
        first_.reset();
    } else {
        view_.Open(PlaceOfPicture(program_.params));
    }
    return view_.Run(host);
}

}  // namespace orvane
