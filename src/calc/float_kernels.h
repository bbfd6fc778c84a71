// SPDX-License-Identifier: MIT
// The kernels of the two floating-point engines. z and its squares are single-precision values
// held in CalcState; every assignment rounds its result to float32 while the arithmetic inside
// one assignment is done in double. The escape sum is the exact double zi * zi plus the rounded
// zr2, tested strictly against COMP before z moves on. Mandelbrot and Julia sum the new zr in
// different orders, which round differently; both orders are kept as they are.
#pragma once

#include <cstdint>

#include "core/program.h"

namespace orvane {

enum class ZrOrder {
    Mandelbrot,  // (zr2 - zi2) + cre
    Julia,       // (cre - zi2) + zr2
};

template <ZrOrder order>
inline void FloatIterate(CalcState& c, std::uint8_t iter, double comp, float cre, float cim) {
    c.iter_count = 0;
    if (iter == 0) return;
    for (;;) {
        c.zr2 = static_cast<float>(static_cast<double>(c.zr) * c.zr);
        const double zi_square = static_cast<double>(c.zi) * c.zi;
        c.zi2 = static_cast<float>(zi_square);
        if (zi_square + c.zr2 > comp) return;
        c.zi = static_cast<float>(static_cast<double>(c.zr) * c.zi * 2.0 + cim);
        if constexpr (order == ZrOrder::Mandelbrot) {
            c.zr = static_cast<float>((static_cast<double>(c.zr2) - c.zi2) + cre);
        } else {
            c.zr = static_cast<float>((static_cast<double>(cre) - c.zi2) + c.zr2);
        }
        ++c.iter_count;
        if (c.iter_count >= iter) return;
    }
}

struct MandelbrotFloatKernel {
    static void Entry(Program&) {}
    static void RowStart(Program&) {}
    static void Sample(Program& p) {
        CalcState& c = p.calc;
        c.zr = 0.0f;
        c.zi = 0.0f;
        FloatIterate<ZrOrder::Mandelbrot>(c, p.params.ITER, p.params.COMP, c.cur_x, c.row_y);
    }
};

struct JuliaFloatKernel {
    static void Entry(Program&) {}
    static void RowStart(Program&) {}
    static void Sample(Program& p) {
        CalcState& c = p.calc;
        c.zr = c.cur_x;
        c.zi = c.row_y;
        FloatIterate<ZrOrder::Julia>(c, p.params.ITER, p.params.COMP, p.params.CONX, p.params.CONY);
    }
};

}  // namespace orvane
