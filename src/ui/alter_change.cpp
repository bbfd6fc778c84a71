// SPDX-License-Identifier: MIT
// The steps of every alter-mode item. Each step tests its bound on the value before the step,
// so a value that starts inside its limit may end one step beyond it. Coordinates move by the
// sample spacing INFL as it stood before the step; every result is rounded to float32 as it is
// stored, and MAGN comes from the side before that rounding.
#include "ui/alter_change.h"

#include "core/derive.h"
#include "ui/help.h"
#include "ui/panel_values.h"

namespace orvane {
namespace {

float F(double v) {
    return static_cast<float>(v);
}
double D(float v) {
    return v;
}

// A corner or the side moved: store the new side and the magnification it gives.
void SetSide(Params& a, double side) {
    a.SQSW = F(side);
    a.MAGN = F(4.0 / side);
}

// Returns true when the step was taken (its bound held).
using Step = bool (*)(Params&);

bool Nothing(Params&) {
    return false;
}

bool LowerSet(Params& a) {
    if (!(a.SET >= 1)) return false;
    a.SET -= 1;
    return true;
}
bool RaiseSet(Params& a) {
    if (!(a.SET < 1)) return false;
    a.SET += 1;
    return true;
}
bool LowerCalc(Params& a) {
    if (!(a.CALC >= 1)) return false;
    a.CALC -= 1;
    return true;
}
bool RaiseCalc(Params& a) {
    if (!(a.CALC < 1)) return false;
    a.CALC += 1;
    return true;
}

// A corner step measures the new side against the opposite edge, which stays where it is.
bool LowerUlcx(Params& a) {
    if (!(a.ULCX > -2.0f)) return false;
    a.ULCX = F(D(a.ULCX) - a.INFL);
    SetSide(a, D(a.LRCX) - a.ULCX);
    return true;
}
bool RaiseUlcx(Params& a) {
    if (!(a.ULCX < 2.0f && a.SQSW > a.INFL)) return false;
    a.ULCX = F(D(a.ULCX) + a.INFL);
    SetSide(a, D(a.LRCX) - a.ULCX);
    return true;
}
bool LowerUlcy(Params& a) {
    if (!(a.ULCY > -2.0f && a.SQSW > a.INFL)) return false;
    a.ULCY = F(D(a.ULCY) - a.INFL);
    SetSide(a, D(a.ULCY) - a.LRCY);
    return true;
}
bool RaiseUlcy(Params& a) {
    if (!(a.ULCY < 2.0f)) return false;
    a.ULCY = F(D(a.ULCY) + a.INFL);
    SetSide(a, D(a.ULCY) - a.LRCY);
    return true;
}
bool LowerLrcx(Params& a) {
    if (!(a.LRCX > -2.0f && a.SQSW > a.INFL)) return false;
    a.LRCX = F(D(a.LRCX) - a.INFL);
    SetSide(a, D(a.LRCX) - a.ULCX);
    return true;
}
bool RaiseLrcx(Params& a) {
    if (!(a.LRCX < 2.0f)) return false;
    a.LRCX = F(D(a.LRCX) + a.INFL);
    SetSide(a, D(a.LRCX) - a.ULCX);
    return true;
}
bool LowerLrcy(Params& a) {
    if (!(a.LRCY > -2.0f)) return false;
    a.LRCY = F(D(a.LRCY) - a.INFL);
    SetSide(a, D(a.ULCY) - a.LRCY);
    return true;
}
bool RaiseLrcy(Params& a) {
    if (!(a.LRCY < 2.0f && a.SQSW > a.INFL)) return false;
    a.LRCY = F(D(a.LRCY) + a.INFL);
    SetSide(a, D(a.ULCY) - a.LRCY);
    return true;
}

bool LowerSqsw(Params& a) {
    if (!(a.SQSW > a.INFL)) return false;
    SetSide(a, D(a.SQSW) - a.INFL);
    return true;
}
bool RaiseSqsw(Params& a) {
    if (!(a.SQSW < 4.0f)) return false;
    SetSide(a, D(a.SQSW) + a.INFL);
    return true;
}

// The magnification goes by whole steps; the side follows from the stored MAGN. Lowering it
// grows the window, so it is refused while the lower-right corner would leave (-2, 2).
bool LowerMagn(Params& a) {
    if (!(a.MAGN >= 2.0f && D(a.ULCX) + a.SQSW < 2.0 && D(a.ULCY) - a.SQSW > -2.0)) return false;
    a.MAGN = F(D(a.MAGN) - 1.0);
    a.SQSW = F(4.0 / a.MAGN);
    return true;
}
// No bound here: DeriveWindow holds MAGN under its limit.
bool RaiseMagn(Params& a) {
    a.MAGN = F(D(a.MAGN) + 1.0);
    a.SQSW = F(4.0 / a.MAGN);
    return true;
}

bool LowerPixs(Params& a) {
    if (!(a.PIXS > 20)) return false;
    a.PIXS -= 5;
    return true;
}
bool RaisePixs(Params& a) {
    if (!(a.PIXS < 650)) return false;
    a.PIXS += 5;
    return true;
}
bool LowerIter(Params& a) {
    if (!(a.ITER >= 32)) return false;
    a.ITER = static_cast<std::uint8_t>(a.ITER - 2);
    return true;
}
bool RaiseIter(Params& a) {
    if (!(a.ITER <= 252)) return false;
    a.ITER = static_cast<std::uint8_t>(a.ITER + 2);
    return true;
}
bool LowerComp(Params& a) {
    if (!(a.COMP >= 8)) return false;
    a.COMP -= 4;
    return true;
}
bool RaiseComp(Params& a) {
    if (!(a.COMP < 32000)) return false;
    a.COMP += 4;
    return true;
}
bool LowerCmod(Params& a) {
    if (!(a.CMOD > 2)) return false;
    a.CMOD -= 1;
    return true;
}
bool RaiseCmod(Params& a) {
    if (!(a.CMOD < 254)) return false;
    a.CMOD += 1;
    return true;
}

// The Julia constant means nothing to the Mandelbrot set, so it is only edited for Julia.
bool LowerConx(Params& a) {
    if (!(a.SET == 1 && a.CONX > -2.0f)) return false;
    a.CONX = F(D(a.CONX) - a.INFL);
    return true;
}
bool RaiseConx(Params& a) {
    if (!(a.SET == 1 && a.CONX < 2.0f)) return false;
    a.CONX = F(D(a.CONX) + a.INFL);
    return true;
}
bool LowerCony(Params& a) {
    if (!(a.SET == 1 && a.CONY > -2.0f)) return false;
    a.CONY = F(D(a.CONY) - a.INFL);
    return true;
}
bool RaiseCony(Params& a) {
    if (!(a.SET == 1 && a.CONY < 2.0f)) return false;
    a.CONY = F(D(a.CONY) + a.INFL);
    return true;
}

struct ItemSteps {
    Step lower;
    Step raise;
    // False for CALC: the image goes on in the other arithmetic instead of starting again.
    bool alters_setup;
};

constexpr ItemSteps kItemSteps[kAlterItems] = {
    {LowerSet, RaiseSet, true},   {LowerCalc, RaiseCalc, false}, {LowerUlcx, RaiseUlcx, true},
    {LowerUlcy, RaiseUlcy, true}, {LowerLrcx, RaiseLrcx, true},  {LowerLrcy, RaiseLrcy, true},
    {LowerSqsw, RaiseSqsw, true}, {LowerMagn, RaiseMagn, true},  {LowerPixs, RaisePixs, true},
    {LowerIter, RaiseIter, true}, {LowerComp, RaiseComp, true},  {LowerCmod, RaiseCmod, true},
    {LowerConx, RaiseConx, true}, {LowerCony, RaiseCony, true},  {Nothing, Nothing, false},
    {Nothing, Nothing, false},    {Nothing, Nothing, false},     {Nothing, Nothing, false},
};

}  // namespace

void ChangeRoutine(Program& p, int item, AlterKeys& keys) {
    Params& a = p.params;
    if (item >= 0 && item < kAlterItems) {
        const ItemSteps& steps = kItemSteps[item];
        bool stepped = false;
        if (keys.key_left == 1) stepped = steps.lower(a);
        if (keys.key_right == 1) stepped = steps.raise(a);
        if (stepped && steps.alters_setup) a.setup_altered = 1;
        if (keys.key_help == 1) ShowItemHelp(p, item);
    }
    DeriveWindow(p);
    WritePanelValues(p, 0, kLastValueLine);
    keys = AlterKeys{};
}

}  // namespace orvane
