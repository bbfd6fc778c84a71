// SPDX-License-Identifier: MIT
// The double-precision engine: rows shared out among the processors.
#include "deepview/double_engine.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace orvane {

ViewOutcome DoubleEngine::Calculate(const ViewPlace& place, int width, int height, int step,
                                    ViewData& data, const std::atomic<bool>& stop,
                                    ViewProgress& progress) {
    std::uint32_t* counts = data.n.data();
    std::uint8_t* escaped = data.escaped.data();
    float* nf = data.nf.data();
    const double re = place.re.ToDouble(), im = place.im.ToDouble();
    const double s = 4.0 / (place.zoom.ToDouble() * std::min(width, height));
    const long iter = place.iter;
    progress.Set(step > 1 ? "coarse" : "full", 0);
    std::atomic<int> next_row{0}, rows_done{0};
    const int rows = CoarseSide(height, step), columns = CoarseSide(width, step);
    const std::thread::id caller = std::this_thread::get_id();
    auto work = [&] {
        for (int r; (r = next_row++) < rows && !stop.load(std::memory_order_relaxed);) {
            const int y = r * step;
            const double ci = im - (y + 0.5 - height / 2.0) * s;
            for (int k = 0; k < columns; ++k) {
                const int x = k * step;
                const double cr = re + (x + 0.5 - width / 2.0) * s;
                double zr = 0, zi = 0;
                long n = 0;
                while (n < iter && zr * zr + zi * zi <= 4.0) {
                    const double t = zr * zr - zi * zi + cr;
                    zi = 2 * zr * zi + ci;
                    zr = t;
                    ++n;
                }
                const std::size_t at = static_cast<std::size_t>(r) * columns + k;
                counts[at] = static_cast<std::uint32_t>(n);
                escaped[at] = n < iter ? 1 : 0;
                nf[at] = 0;
            }
            progress.SetFraction(static_cast<double>(++rows_done) / rows);
            if (std::this_thread::get_id() == caller) progress.Poll();
        }
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < n; ++i) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return stop.load() ? ViewOutcome::Stopped : ViewOutcome::Done;
}

}  // namespace orvane
