// SPDX-License-Identifier: MIT
// A deep render from start to end: the reference (made or reused), the pixels in bands of rows
// on a pool of threads, the bands handed to the sink in order, stop and progress. See
// deep_engine.h.
#include "deep/deep_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "calc/worker_thread.h"
#include "deep/deep_orbit.h"
#include "deep/interior.h"
#include "deep/lanes.h"
#include "deep/pixel_loop.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr std::size_t kBandBytes = std::size_t{2} << 20;

// Rows of one band: what the sink gets.
struct Band {
    std::vector<std::uint32_t> n;
    std::vector<std::uint8_t> escaped;
    std::vector<float> nf, t, dex, dey;
};

class PixelJob {
  public:
    PixelJob(const DeepOrbit& orbit, const BlaTable& table, const DeepGrid& grid,
             const DeepRequest& request, DeepControl& control, Band& band)
        : orbit_{orbit.zr.data(),      orbit.zi.data(),   orbit.length,
                 orbit.tiny_at.data(), orbit.tiny.data(), orbit.tiny.size()},
          grid_(grid),
          // Unless asked for, the one-pixel loop: the vector loops count the same but take
          // longer today, every table step of a lane leaving the vectors (deep/lanes.cpp).
          counter_(request.wants.distance
                       ? CountLanesWithDerivative
                       : LaneCounterFor(request.vector_width.value_or(VectorWidth::Scalar))),
          cr_(orbit.length >= 1 ? orbit.zr[1] : 0),
          ci_(orbit.length >= 1 ? orbit.zi[1] : 0),
          index_(table),
          table_(index_.View(grid.d)),
          iter_(request.text.iter),
          wants_(request.wants),
          control_(control),
          band_(band) {}

    // Row `j` of the picture into row `k` of the band; false when stopped.
    bool ComputeRow(int j, int k) {
        const double y = (j + 0.5) - grid_.height * 0.5;
        // dc = (dre + x d, dim - y d), each product and sum rounded once.
        const Wide dci = grid_.dim + Wide::FromDouble(-y, 0) * grid_.d;
        std::vector<Wide> dc(static_cast<std::size_t>(grid_.width));
        std::vector<DeepPixel> pixels(dc.size());
        for (int i = 0; i < grid_.width; ++i) {
            const double x = (i + 0.5) - grid_.width * 0.5;
            dc[static_cast<std::size_t>(i)] =
                Complex(grid_.dre + Wide::FromDouble(x, 0) * grid_.d, dci);
        }
        // Only the pixels not surely inside the cardioid or the period-2 bulb are iterated.
        InteriorSplit interior;
        interior.Split(cr_, ci_, iter_, dc, pixels);
        LaneTask task;
        task.orbit = orbit_, task.table = table_, task.iter = iter_;
        task.count = interior.count(), task.dc = interior.dc(), task.out = interior.out();
        task.stop = &control_.stop_flag();
        if (!counter_(task)) return false;
        interior.Scatter(pixels);
        const std::size_t base = static_cast<std::size_t>(k) * grid_.width;
        for (int i = 0; i < grid_.width; ++i) {
            const DeepPixel& p = pixels[static_cast<std::size_t>(i)];
            const std::size_t at = base + static_cast<std::size_t>(i);
            band_.n[at] = p.n;
            if (wants_.escaped) band_.escaped[at] = p.escaped ? 1 : 0;
            if (wants_.nf || wants_.t || wants_.distance)
                Finish(p, cr_ + dc[static_cast<std::size_t>(i)].Re(),
                       ci_ + dc[static_cast<std::size_t>(i)].Im(), at);
        }
        control_.AddDone(grid_.width);
        return true;
    }

  private:
    // The continuous part and the angle, from the escaped z and a few iterations past it.
    void Finish(const DeepPixel& p, double cr, double ci, std::size_t at) {
        if (!p.escaped) {
            if (wants_.nf) band_.nf[at] = 0;
            if (wants_.t) band_.t[at] = 0;
            if (wants_.distance) band_.dex[at] = band_.dey[at] = 0;
            return;
        }
        if (wants_.t) {
            double turn = std::atan2(p.zi, p.zr) / (2 * M_PI);
            if (turn < 0) turn += 1;
            band_.t[at] = turn >= 1 ? 0.0f : static_cast<float>(turn);
        }
        double zr = p.zr, zi = p.zi;
        Wide der = p.der;
        int k = 0;
        for (; k < 8 && zr * zr + zi * zi < 1e10; ++k) {
            if (wants_.distance) der = Twice(Wide::FromDouble(zr, zi)) * der + grid_.d;
            const double r = zr * zr - zi * zi + cr;
            zi = 2 * zr * zi + ci;
            zr = r;
        }
        if (wants_.nf) {
            const double log2_abs = 0.5 * std::log2(zr * zr + zi * zi);
            band_.nf[at] = static_cast<float>(k + 1 - std::log2(log2_abs));
        }
        if (wants_.distance) {
            // ln|z| z / E: the distance to the set in pixels, pointing away from it.
            const double ln = 0.5 * std::log(zr * zr + zi * zi);
            const double e2 = der.re * der.re + der.im * der.im;
            const double qr = (zr * der.re + zi * der.im) / e2 * ln;
            const double qi = (zi * der.re - zr * der.im) / e2 * ln;
            const auto clamp = [](double v) {
                return static_cast<float>(std::clamp(v, -3.0e38, 3.0e38));
            };
            band_.dex[at] = e2 > 0 ? clamp(Wide::Scaled(qr, -der.e)) : 0.0f;
            band_.dey[at] = e2 > 0 ? clamp(Wide::Scaled(qi, -der.e)) : 0.0f;
        }
    }

    OrbitView orbit_;
    const DeepGrid& grid_;
    LaneCounter counter_;
    double cr_, ci_;  // the reference point rounded to double
    TableIndex index_;
    TableView table_;
    std::int64_t iter_;
    DeepWants wants_;
    DeepControl& control_;
    Band& band_;
};

// Threads that compute the rows of one band after another; the caller waits, polls and hands
// the bands to the sink.
class PixelPool {
  public:
    // One thread is the caller's alone: Start computes the band itself, on a build without
    // threads too, and for a caller that may not wait for a thread to start (a browser page's).
    PixelPool(int threads, PixelJob& job, DeepControl& control) : job_(job), control_(control) {
        if (threads <= 1) return;
        const std::vector<int> cpus = StartCpus();
        try {
            for (int i = 0; i < threads; ++i) {
                const int cpu = cpus.empty() ? -1 : cpus[static_cast<std::size_t>(i) % cpus.size()];
                workers_.emplace_back([this] { Work(); }, cpu);
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        if (workers_.empty()) throw std::bad_alloc();
    }
    ~PixelPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        for (WorkerThread& t : workers_) t.Join();
    }

    // Starts rows [first, first + rows).
    void Start(int first, int rows) {
        std::unique_lock lock(mutex_);
        first_ = first, rows_ = rows, next_ = 0, done_ = 0, ++generation_;
        if (!workers_.empty()) {
            start_.notify_all();
            return;
        }
        lock.unlock();
        for (int k = 0; k < rows && !stopped_; ++k) {
            if (!job_.ComputeRow(first + k, k)) stopped_ = true;
            ++done_;
            if (first == 0 && k == 0) control_.Pause("deep-pixels");
            control_.Poll();
        }
    }
    // Whether the band is done (or stopped), waiting until `deadline` at most.
    bool WaitUntil(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return done_cv_.wait_until(lock, deadline, [&] { return done_ == rows_ || stopped_; });
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

  private:
    void Work() {
        long seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            start_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            while (next_ < rows_ && !stopped_) {
                const int k = next_++;
                lock.unlock();
                const bool ok = job_.ComputeRow(first_ + k, k);
                lock.lock();
                if (!ok) stopped_ = true;
                if (++done_ == rows_ || stopped_) done_cv_.notify_all();
            }
        }
    }

    PixelJob& job_;
    DeepControl& control_;
    std::mutex mutex_;
    std::condition_variable start_, done_cv_;
    long generation_ = 0;
    int first_ = 0, rows_ = 0, next_ = 0, done_ = 0;
    bool stopped_ = false, quit_ = false;
    std::vector<WorkerThread> workers_;
};

// What the orbit's growth asks for the table (deep/deep_orbit.h): the kept levels and the level
// they are merged from.
static_assert(kTableBuildBytesPerIteration ==
              sizeof(BlaStep) / 2 + (sizeof(BlaStep) + sizeof(double)) / 4);

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

DeepReference::DeepReference(std::shared_ptr<const DeepOrbit> orbit,
                             std::shared_ptr<const BlaTable> table)
    : orbit_(std::move(orbit)), table_(std::move(table)) {}
DeepReference::~DeepReference() = default;

std::int64_t DeepReference::length() const {
    return orbit_->length;
}
long DeepReference::precision() const {
    return orbit_->precision;
}
std::size_t DeepReference::bytes() const {
    return (orbit_->zr.capacity() + orbit_->zi.capacity()) * sizeof(double) +
           orbit_->tiny.capacity() * (sizeof(Wide) + sizeof(std::int64_t)) + table_->bytes();
}

bool DeepReference::Serves(const DeepText& text, int width, int height) const {
    if (width < 1 || height < 1) return false;
    if (DeepPrecision(text, width, height) > orbit_->precision) return false;
    if (!orbit_->escaped && text.iter > orbit_->length) return false;
    // The reference point within a few picture widths of the centre: the differences stay
    // near the picture's own size.
    const DeepGrid grid = MakeDeepGrid(*orbit_, text, width, height);
    const Wide span = grid.d * Wide::FromDouble(std::max(width, height), 0);
    const auto within = [&](const Wide& offset) { return offset.zero() || offset.e <= span.e + 2; };
    return within(grid.dre) && within(grid.dim);
}

bool DeepReference::TableServes(const DeepText& text, int width, int height) const {
    if (!Serves(text, width, height)) return false;
    const DeepGrid grid = MakeDeepGrid(*orbit_, text, width, height);
    return RealLessOrEqual(grid.dc_max, table_->dc_max);
}

DeepOutcome RenderDeep(const DeepRequest& request, std::shared_ptr<const DeepReference>& reference,
                       DeepRowSink& sink, DeepControl& control, DeepStats* stats) {
    const DeepText& text = request.text;
    const int width = request.width, height = request.height;
    DeepStats local;
    DeepStats& st = stats ? *stats : local;
    st = DeepStats{};
    const long precision = DeepPrecision(text, width, height);

    Clock::time_point phase_start = Clock::now();
    std::shared_ptr<const DeepOrbit> orbit;
    try {
        if (reference && reference->Serves(text, width, height)) {
            st.reference_reused = true;
            orbit = reference->shared_orbit();
            control.BeginPhase(DeepPhase::Reference, 1);
            control.SetDone(1);
            control.Poll();
        } else {
            auto made = std::make_shared<DeepOrbit>();
            if (!ComputeDeepOrbit(text.re, text.im, precision + kDeepPrecisionHeadroom, text.iter,
                                  control, *made))
                return DeepOutcome::Stopped;
            made->zr.shrink_to_fit(), made->zi.shrink_to_fit();
            orbit = std::move(made);
        }
    } catch (const std::bad_alloc&) {
        return DeepOutcome::NoMemory;
    }
    st.precision = orbit->precision;
    st.reference_length = orbit->length;
    st.reference_seconds = Seconds(phase_start);

    phase_start = Clock::now();
    const DeepGrid grid = MakeDeepGrid(*orbit, text, width, height);
    if (!(st.reference_reused && reference->TableServes(text, width, height))) {
        try {
            if (!control.MayTake(kTableBuildBytesPerIteration *
                                 static_cast<std::size_t>(orbit->length)))
                return DeepOutcome::NoMemory;
            auto table = std::make_shared<BlaTable>();
            if (!BuildBlaTable(*orbit, grid.dc_max, control, *table)) return DeepOutcome::Stopped;
            reference = std::make_shared<const DeepReference>(orbit, std::move(table));
        } catch (const std::bad_alloc&) {
            return DeepOutcome::NoMemory;
        }
    } else {
        control.BeginPhase(DeepPhase::Table, 1);
        control.SetDone(1);
    }
    control.Poll();
    if (control.StopRequested()) return DeepOutcome::Stopped;
    st.table_seconds = Seconds(phase_start);
    if (request.reference_only) return DeepOutcome::Done;
    const BlaTable& table = reference->table();

    phase_start = Clock::now();
    const int band_rows =
        request.band_rows > 0
            ? std::min(request.band_rows, height)
            : std::clamp(static_cast<int>(kBandBytes / (sizeof(std::uint32_t) * width)), 1, height);
    const std::size_t band_pixels = static_cast<std::size_t>(band_rows) * width;
    Band band;
    PixelJob job(*orbit, table, grid, request, control, band);
    // After the job and the band: its threads end before either goes.
    std::unique_ptr<PixelPool> pool;
    try {
        band.n.resize(band_pixels);
        if (request.wants.escaped) band.escaped.resize(band_pixels);
        if (request.wants.nf) band.nf.resize(band_pixels);
        if (request.wants.t) band.t.resize(band_pixels);
        if (request.wants.distance) band.dex.resize(band_pixels), band.dey.resize(band_pixels);
        const int threads = request.threads > 0 ? request.threads : UsableCpus();
        control.BeginPhase(DeepPhase::Pixels, static_cast<std::int64_t>(width) * height);
        pool = std::make_unique<PixelPool>(threads, job, control);
    } catch (const std::bad_alloc&) {
        return DeepOutcome::NoMemory;
    }
    bool paused = false;
    for (int first = 0; first < height; first += band_rows) {
        const int rows = std::min(band_rows, height - first);
        pool->Start(first, rows);
        while (!pool->WaitUntil(Clock::now() + kPollInterval)) {
            if (!paused) {
                paused = true;
                control.Pause("deep-pixels");
            }
            control.Poll();
        }
        control.Poll();
        if (pool->stopped() || control.StopRequested()) return DeepOutcome::Stopped;
        DeepRows out;
        out.first_row = first, out.rows = rows, out.width = width;
        out.n = band.n.data();
        if (request.wants.escaped) out.escaped = band.escaped.data();
        if (request.wants.nf) out.nf = band.nf.data();
        if (request.wants.t) out.t = band.t.data();
        if (request.wants.distance) out.dex = band.dex.data(), out.dey = band.dey.data();
        for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * width; ++k)
            st.count_sum += band.n[k];
        if (!sink.Take(out)) return DeepOutcome::SinkFailed;
    }
    pool.reset();
    st.pixel_seconds = Seconds(phase_start);
    control.BeginPhase(DeepPhase::Done, 1);
    control.SetDone(1);
    return DeepOutcome::Done;
}

const char* DeepPhaseName(DeepPhase phase) {
    switch (phase) {
        case DeepPhase::Waiting:
            return "waiting";
        case DeepPhase::Reference:
            return "reference orbit";
        case DeepPhase::Table:
            return "approximation table";
        case DeepPhase::Pixels:
            return "pixels";
        case DeepPhase::Done:
            return "done";
    }
    return "?";
}

}  // namespace orvane
