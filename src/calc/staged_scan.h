// The raster scan of scan.h with the counts taken from the staging area of the calculation
// ahead (accelerator.h) instead of computed in place. Everything else is the straight scan's,
// statement for statement: the store, the draw and the poll after every sample, the resume
// fields, the row end and the completion, so that a key stops it after exactly the sample during
// which it was pending. The kernel values that CalcState holds after a sample are needed only
// where the scan stops, after a key or at the end: there the straightforward kernel recomputes
// that one sample, which leaves every field as the straight scan would.
#pragma once

#include <bit>
#include <cstdint>

#include "calc/accelerator.h"
#include "core/panel_frame.h"
#include "core/program.h"

namespace orvane {

inline JobKey JobAt(const Program& p, EngineKind kind) {
    const Params& a = p.params;
    const CalcState& c = p.calc;
    JobKey k;
    k.kind = kind;
    k.iter = a.ITER;
    k.pixs = a.PIXS;
    k.comp = a.COMP;
    k.comp_fix = c.comp_fix;
    k.ulcx = std::bit_cast<std::uint32_t>(a.ULCX);
    k.infl = std::bit_cast<std::uint32_t>(a.INFL);
    k.conx = std::bit_cast<std::uint32_t>(a.CONX);
    k.cony = std::bit_cast<std::uint32_t>(a.CONY);
    k.row = c.resume_row;
    k.col = c.resume_col;
    k.x = std::bit_cast<std::uint32_t>(c.resume_x);
    k.y = std::bit_cast<std::uint32_t>(c.resume_y);
    return k;
}

// `acc` has begun the job JobAt(p, kind).
template <class Kernel>
void StagedScan(Program& p, CalcAccelerator& acc, EngineKind kind) {
    const Params& a = p.params;
    CalcState& c = p.calc;
    Screen& screen = p.screen();
    std::uint8_t* const buffer = p.IterBuffer ? p.IterBuffer->data() : nullptr;
    const std::int64_t buffer_bytes =
        p.IterBuffer ? static_cast<std::int64_t>(p.IterBuffer->size()) : 0;
    const int colours = a.CMOD >= 1 ? a.CMOD : 1;
    const int job_row = acc.job().row, job_col = acc.job().col;
    bool sampled = false;
    float last_x = 0, last_y = 0;

    c.write_pos = c.resume_index;
    c.row_y = c.resume_y;
    c.row = c.resume_row;
    Kernel::Entry(p);
    while (c.row <= a.PIXS) {
        Kernel::RowStart(p);
        screen.MoveTo(c.resume_x, c.row_y);
        c.cur_x = c.resume_x;
        c.col = c.resume_col;
        if (c.col <= a.PIXS) {
            const int i = c.row - job_row;
            const std::uint8_t* const counts = acc.Row(i);
            const int first_col = i == 0 ? job_col : 1;
            while (c.col <= a.PIXS) {
                c.iter_count = counts[c.col - first_col];
                if (c.write_pos >= 0 && c.write_pos < buffer_bytes) {
                    buffer[c.write_pos] = c.iter_count;
                }
                ++c.write_pos;
                ++c.pixel_count;
                screen.SetColor(c.iter_count % colours);
                screen.LineTo(c.cur_x, c.row_y);
                if (p.platform.KeyPending()) {
                    Kernel::Sample(p);
                    c.resume_y = c.row_y;
                    c.resume_x = c.cur_x + a.INFL;
                    c.resume_row = c.row;
                    c.resume_col = static_cast<std::int16_t>(c.col + 1);
                    c.resume_index = c.pixel_count;
                    acc.Stopped(JobAt(p, kind));
                    return;
                }
                last_x = c.cur_x, last_y = c.row_y;
                sampled = true;
                c.cur_x = c.cur_x + a.INFL;
                ++c.col;
            }
        }
        c.resume_x = a.ULCX;
        c.resume_col = 1;
        c.row_y = c.row_y - a.INFL;
        ++c.row;
    }
    if (sampled) {
        // The last sample was on the last row, whose row start is still in place.
        const float x = c.cur_x, y = c.row_y;
        c.cur_x = last_x, c.row_y = last_y;
        Kernel::Sample(p);
        c.cur_x = x, c.row_y = y;
    }
    c.calc_done = 1;
    c.row = a.PIXS;
    SoundBell(p);
}

}  // namespace orvane
