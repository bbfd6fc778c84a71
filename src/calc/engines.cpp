// Placeholder engines until the calculation lands: they run nothing.
#include "calc/engines.h"

namespace orvane {

void CalcMandelbrotFloat(Program&) {}
void CalcMandelbrotFixed(Program&) {}
void CalcJuliaFloat(Program&) {}
void CalcJuliaFixed(Program&) {}

void RunSelectedEngine(Program& p) {
    const Params& a = p.params;
    if (a.SET == 0 && a.CALC == 1) CalcMandelbrotFloat(p);
    if (a.SET == 0 && a.CALC == 0) CalcMandelbrotFixed(p);
    if (a.SET == 1 && a.CALC == 1) CalcJuliaFloat(p);
    if (a.SET == 1 && a.CALC == 0) CalcJuliaFixed(p);
}

}  // namespace orvane
