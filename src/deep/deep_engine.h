// SPDX-License-Identifier: MIT
// Deep pictures: the Mandelbrot set z := z^2 + c at any zoom, counted as the program's engines
// count (the smallest n from 1 to ITER with |z_n|^2 > 4, or ITER when there is none).
//
// How to use it:
//
//     DeepText text;                       // deep/deep_text.h
//     std::string error;
//     if (!ParseDeepText("-0.75,0.1,1e20,5000", text, error)) { /* show error */ }
//     DeepRequest request;
//     request.text = text;
//     request.width = 1920, request.height = 1080;
//     request.wants.nf = true;             // only what is needed: the count always comes
//     DeepControl control;                 // deep/deep_control.h: stop, progress, poll hook
//     std::shared_ptr<const DeepReference> reference;   // keep it for the next picture
//     MySink sink;                         // deep/deep_rows.h: takes rows in order
//     DeepOutcome outcome = RenderDeep(request, reference, sink, control);
//
// The rows come to the sink from the calling thread, top first, in bands; the calling thread
// also computes the reference orbit, and it calls control.poll every few milliseconds, so that
// a caller can show progress and stop the render (or RequestStop from any other thread).
// `reference` comes back holding the reference the picture used: hand it to the next render
// (a deeper zoom nearby, a coarse preview, the next keyframe), which reuses it when
// DeepReference::Serves says it may and makes a new one otherwise.
//
// A coarse picture is the same request at a smaller width and height. The pixel in column i
// (0 at the left) and row j (0 at the top) of a W x H picture is
// c = (RE + (i + 0.5 - W/2) d, IM - (j + 0.5 - H/2) d), with d = 4 / (ZOOM x min(W, H)).
//
// How it works: one reference orbit at the picture's centre in arbitrary precision (MPFR),
// rounded to double; every pixel iterates its difference from it in double, or in a double
// with a separate exponent where the spacing is below double's range; when the pixel's z comes
// nearer 0 than its difference is, the pixel continues from the reference's start (rebasing),
// so that one reference serves every pixel. A table of bilinear steps (deep/bla.h), built
// after the orbit for the picture's largest difference, skips most iterations where the
// dropped term stays below double's own rounding. The counts do not depend on the vector
// width, the threads or the machine: every width's loop does each pixel's operations in the
// one-pixel loop's order (deep/lanes.h), nothing is decided through the C library's rounding,
// and no fused multiply-add is made.
//
// The extras (deep/deep_rows.h: escaped, nf, t, the distance estimate) come only when asked
// for; the distance estimate carries the derivative, which takes the one-pixel loop.
// Memory: the reference holds 16 bytes per iteration and its table 28 (the reference's own
// iterates double cannot hold, a few, 32 more each), 58 at most while they are made; the pixels
// are a band of rows at a time. The orbit grows a block at a time, each asked of
// DeepControl::MayTake with the table it will need, so that a reference beyond the memory the
// process may have ends the render with DeepOutcome::NoMemory, not the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "deep/deep_control.h"
#include "deep/deep_reference.h"
#include "deep/deep_rows.h"
#include "deep/deep_text.h"
#include "platform/vector_width.h"

namespace orvane {

struct DeepRequest {
    static constexpr int kMaxSide = 32768;

    DeepText text;
    int width = 0, height = 0;  // 1 to kMaxSide each
    DeepWants wants;
    int threads = 0;  // computing threads, the caller's included; 0: one per usable processor
    // The pixels' loop (one this processor runs: calc/row_counts.h WidthSupported); none: the
    // fastest today, the one-pixel loop. Every width counts the same.
    std::optional<VectorWidth> vector_width;
    // Rows per band handed to the sink at once; 0: about 2 MiB of counts.
    int band_rows = 0;
    // Only the reference and its table for this picture, no pixels (Done when they are made):
    // made ahead, on another thread, for a render that follows.
    bool reference_only = false;
};

enum class DeepOutcome : std::uint8_t {
    Done,
    Stopped,     // control.RequestStop() was called
    SinkFailed,  // the sink returned false
    NoMemory,    // the reference, its table or the rows could not be had
};

// The number type the pixels were iterated in.
enum class DeepNumbers : std::uint8_t { Double, WideExponent };

struct DeepStats {
    double reference_seconds = 0, table_seconds = 0, pixel_seconds = 0;
    bool reference_reused = false;
    DeepNumbers numbers = DeepNumbers::Double;
    std::uint64_t count_sum = 0;  // the sum of every pixel's count
    long precision = 0;           // bits of the reference orbit
    std::int64_t reference_length = 0;
};

// Renders `request` (width and height in range, the text parsed). `reference` may hold a
// reference from an earlier render; it is used when it serves this picture, else replaced.
DeepOutcome RenderDeep(const DeepRequest& request, std::shared_ptr<const DeepReference>& reference,
                       DeepRowSink& sink, DeepControl& control, DeepStats* stats = nullptr);

// The bits of precision the picture `text` at width x height needs.
long DeepPrecision(const DeepText& text, int width, int height);
// The bits a reference for that picture is made with: more than it needs, so that it serves
// pictures up to 2^kDeepPrecisionHeadroom times deeper too.
constexpr long kDeepPrecisionHeadroom = 40;

}  // namespace orvane
