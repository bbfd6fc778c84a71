// The four engines: the shared scan with the kernel of each, and the choice that SET and CALC
// make between them.
#include "calc/engines.h"

#include "calc/fixed_kernels.h"
#include "calc/float_kernels.h"
#include "calc/scan.h"

namespace orvane {

void CalcMandelbrotFloat(Program& p) {
    Scan<MandelbrotFloatKernel>(p);
}
void CalcMandelbrotFixed(Program& p) {
    Scan<MandelbrotFixedKernel>(p);
}
void CalcJuliaFloat(Program& p) {
    Scan<JuliaFloatKernel>(p);
}
void CalcJuliaFixed(Program& p) {
    Scan<JuliaFixedKernel>(p);
}

void RunSelectedEngine(Program& p) {
    const Params& a = p.params;
    if (a.SET == 0 && a.CALC == 1) CalcMandelbrotFloat(p);
    if (a.SET == 0 && a.CALC == 0) CalcMandelbrotFixed(p);
    if (a.SET == 1 && a.CALC == 1) CalcJuliaFloat(p);
    if (a.SET == 1 && a.CALC == 0) CalcJuliaFixed(p);
}

}  // namespace orvane
