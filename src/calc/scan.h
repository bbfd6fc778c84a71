// SPDX-License-Identifier: MIT
// The raster scan that the four engines share: where a call starts, the order of the samples,
// the store and draw of every count, the poll after every sample with the resume position it
// leaves behind, the row end and the completion. The engines differ only in their kernel, a
// policy with three hooks:
//   Entry(p)     once per call, after the resume position is read;
//   RowStart(p)  at the start of every row, before the pen is placed;
//   Sample(p)    the count of the point (cur_x, row_y), left in iter_count.
// Every value the scan moves lives in CalcState, because an image file saves it and a loaded
// partial image goes on from it.
#pragma once

#include <cstdint>

#include "core/panel_frame.h"
#include "core/program.h"

namespace orvane {

template <class Kernel>
void Scan(Program& p) {
    const Params& a = p.params;
    CalcState& c = p.calc;
    Screen& screen = p.screen();
    std::uint8_t* const buffer = p.IterBuffer ? p.IterBuffer->data() : nullptr;
    const std::int64_t buffer_bytes =
        p.IterBuffer ? static_cast<std::int64_t>(p.IterBuffer->size()) : 0;
    // Alter mode keeps CMOD at 2 or more; a value below 1 can only come from a damaged image
    // file, and then every sample is drawn in colour 0 rather than dividing by zero.
    const int colours = a.CMOD >= 1 ? a.CMOD : 1;

    c.write_pos = c.resume_index;
    c.row_y = c.resume_y;
    c.row = c.resume_row;
    Kernel::Entry(p);
    while (c.row <= a.PIXS) {
        Kernel::RowStart(p);
        screen.MoveTo(c.resume_x, c.row_y);
        c.cur_x = c.resume_x;
        c.col = c.resume_col;
        while (c.col <= a.PIXS) {
            Kernel::Sample(p);
            // The resume fields come from image files too; a store outside the buffer is
            // dropped instead of corrupting memory.
            if (c.write_pos >= 0 && c.write_pos < buffer_bytes) buffer[c.write_pos] = c.iter_count;
            ++c.write_pos;
            ++c.pixel_count;
            screen.SetColor(c.iter_count % colours);
            screen.LineTo(c.cur_x, c.row_y);
            if (p.platform.KeyPending()) {
                // Exactly the values the uninterrupted scan goes on with, so a resumed image
                // equals an uninterrupted one byte for byte.
                c.resume_y = c.row_y;
                c.resume_x = c.cur_x + a.INFL;
                c.resume_row = c.row;
                c.resume_col = static_cast<std::int16_t>(c.col + 1);
                c.resume_index = c.pixel_count;
                return;
            }
            // Coordinates are accumulated in single precision, never recomputed from the
            // column: a float sum rounds once, as the same sum in double rounded to float.
            c.cur_x = c.cur_x + a.INFL;
            ++c.col;
        }
        c.resume_x = a.ULCX;
        c.resume_col = 1;
        c.row_y = c.row_y - a.INFL;
        ++c.row;
    }
    c.calc_done = 1;
    c.row = a.PIXS;
    SoundBell(p);
}

}  // namespace orvane
