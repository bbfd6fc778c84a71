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
    Platform& platform = p.platform;
    std::uint8_t* const buffer = p.IterBuffer ? p.IterBuffer->data() : nullptr;
    const std::int64_t buffer_bytes =
        p.IterBuffer ? static_cast<std::int64_t>(p.IterBuffer->size()) : 0;
    const int colours = a.CMOD >= 1 ? a.CMOD : 1;
    // n mod CMOD for every count, so that the main thread divides 256 times, not per sample.
    int colour_of[256];
    for (int n = 0; n < 256; ++n) colour_of[n] = n % colours;
    const int job_row = acc.job().row, job_col = acc.job().col;
    const float infl = a.INFL;
    const int pixs = a.PIXS;
    bool sampled = false;
    float last_x = 0, last_y = 0;

    c.write_pos = c.resume_index;
    c.row_y = c.resume_y;
    c.row = c.resume_row;
    Kernel::Entry(p);
    while (c.row <= pixs) {
        Kernel::RowStart(p);
        screen.MoveTo(c.resume_x, c.row_y);
        c.cur_x = c.resume_x;
        c.col = c.resume_col;
        if (c.col <= pixs) {
            const int i = c.row - job_row;
            const std::uint8_t* const counts = acc.Row(i);
            const int first_col = i == 0 ? job_col : 1;
            // The per-sample fields move in locals and go back to CalcState where the scan
            // stops or leaves the row; nothing in between can see them.
            const float y = c.row_y;
            float x = c.cur_x;
            int col = c.col;
            std::int32_t write_pos = c.write_pos, pixel_count = c.pixel_count;
            for (; col <= pixs; ++col) {
                const std::uint8_t n = counts[col - first_col];
                if (write_pos >= 0 && write_pos < buffer_bytes) buffer[write_pos] = n;
                ++write_pos;
                ++pixel_count;
                screen.SetColor(colour_of[n]);
                screen.LineTo(x, y);
                if (platform.KeyPending()) {
                    c.cur_x = x;
                    c.col = static_cast<std::int16_t>(col);
                    c.write_pos = write_pos, c.pixel_count = pixel_count;
                    Kernel::Sample(p);  // the kernel values and iter_count of this sample
                    c.resume_y = c.row_y;
                    c.resume_x = c.cur_x + infl;
                    c.resume_row = c.row;
                    c.resume_col = static_cast<std::int16_t>(c.col + 1);
                    c.resume_index = c.pixel_count;
                    acc.Stopped(JobAt(p, kind));
                    return;
                }
                last_x = x, last_y = y;
                sampled = true;
                x = x + infl;
            }
            c.cur_x = x;
            c.col = static_cast<std::int16_t>(col);
            c.write_pos = write_pos, c.pixel_count = pixel_count;
        }
        c.resume_x = a.ULCX;
        c.resume_col = 1;
        c.row_y = c.row_y - infl;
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
