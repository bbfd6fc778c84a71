// SPDX-License-Identifier: MIT
// The deep view's loop: a picture calculated on a thread of its own (or in slices between the
// engine's polls), coarse then full, while the screen's events are watched; each event moves
// the view or changes what is shown.
#include "deepview/deep_view.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <string_view>
#include <thread>

#include "colour/colour_options.h"
#include "deepview/view_insets.h"
#include "deepview/view_overlay.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
// The Julia set's iterations, and the iterates of an orbit drawn at most.
constexpr int kJuliaIterations = 256;
constexpr long kOrbitPoints = 2000;
// While a picture is calculated its progress is shown this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(16);
// Calculated in slices, each showing costs the calculation its time: shown less often.
constexpr auto kSlicesProgressInterval = std::chrono::milliseconds(100);

std::string Percent(double fraction) {
    return std::to_string(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100)) + "%";
}

// The place's options that are no colouring's.
std::vector<std::pair<std::string, std::string>> PictureOptions(const ViewPlace& place) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& option : place.extra) {
        if (!IsColouringKey(option.first)) kept.push_back(option);
    }
    return kept;
}

bool SamePicture(const ViewPlace& a, const ViewPlace& b) {
    return a.re == b.re && a.im == b.im && a.zoom == b.zoom && a.iter == b.iter &&
           PictureOptions(a) == PictureOptions(b);
}

std::uint32_t Packed(const Rgb16& c) {
    return static_cast<std::uint32_t>(To8(c.r)) << 16 | static_cast<std::uint32_t>(To8(c.g)) << 8 |
           To8(c.b);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

}  // namespace

DeepView::DeepView(Platform& platform, std::unique_ptr<ViewEngine> engine, Calculation calculation)
    : platform_(platform), engine_(std::move(engine)), calculation_(calculation) {
    std::string error;
    place_ = *ViewPlace::Parse("-0.75,0,1,1000", error);
}

DeepView::~DeepView() = default;

void DeepView::Open(const ViewPlace& place) {
    place_ = place;
    history_.Show(place);
    message_.clear();
}

SecondScreen::Left DeepView::Run(SecondScreenHost& host) {
    history_.Show(place_);
    bool needed = true;  // the picture of place_ at the screen's size is still to be done
    std::string told;    // the deep text the host was last told
    for (;;) {
        if (std::string text = place_.Text(); text != told) {
            host.ShowingView(text);
            told = std::move(text);
        }
        if (host.width() != width_ || host.height() != height_) {
            width_ = std::max(1, host.width());
            height_ = std::max(1, host.height());
            needed = true;
        }
        ViewEvent event;
        bool have_event = false;
        if (needed) {
            if (Calculate(host, event)) {
                needed = false;
            } else {
                have_event = true;
            }
        }
        Show(host);
        if (!have_event && !host.WaitEvent(event)) return Left::Ended;
        if (event.kind == ViewEvent::Kind::Close) return Left::Ended;
        switch (Handle(event, host)) {
            case Outcome::Leave:
                pressed_ = false;
                return Left::Back;
            case Outcome::NewView:
                needed = !Holds(place_);  // another colouring of the same picture needs none
                break;
            case Outcome::Redraw:
            case Outcome::Nothing:
                break;
        }
    }
}

void DeepView::TakePicture(const ViewData& data, const ViewPlace& place, bool full,
                           Clock::time_point start) {
    data_ = data;
    colours_for_.clear();
    counts_place_ = place;
    counts_full_ = full;
    if (full) last_seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
}

bool DeepView::Calculate(SecondScreenHost& host, ViewEvent& event) {
    if (calculation_ == Calculation::Slices) return CalculateInSlices(host, event);
    const int w = width_, h = height_;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const bool distance = ColouringOf(place_).needs_distance();
    ViewData coarse, full;
    coarse.Resize(n, distance);
    full.Resize(n, distance);
    std::atomic<bool> stop{false};
    ViewProgress progress;
    std::mutex mutex;
    std::condition_variable changed;
    int phases_done = 0;
    bool finished = false;
    const ViewPlace place = place_;
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        bool ok = engine_->Calculate(place, w, h, kCoarseStep, coarse, stop, progress);
        {
            std::lock_guard lock(mutex);
            if (ok) phases_done = 1;
            finished = !ok;
        }
        changed.notify_one();
        if (!ok) return;
        ok = engine_->Calculate(place, w, h, 1, full, stop, progress);
        {
            std::lock_guard lock(mutex);
            if (ok) phases_done = 2;
            finished = true;
        }
        changed.notify_one();
    });
    int shown = 0;
    bool interrupted = false;
    for (;;) {
        if (host.PollEvent(event)) {
            if (PassesThrough(event)) {
                Handle(event, host);
                Show(host, progress.Get().first);
                continue;
            }
            stop = true;
            interrupted = true;
            break;
        }
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kProgressInterval, [&] { return phases_done != shown || finished; });
        const int done = phases_done;
        const bool over = finished;
        lock.unlock();
        if (done > shown) {
            // Each phase is shown once it is whole; the worker writes the other buffer meanwhile.
            TakePicture(done == 2 ? full : coarse, place, done == 2, start);
            shown = done;
        }
        if (over) break;
        const auto [phase, fraction] = progress.Get();
        Show(host, phase + " " + Percent(fraction));
    }
    worker.join();
    // Stopped, the last picture shown stays until the next one is ready.
    return !interrupted;
}

bool DeepView::CalculateInSlices(SecondScreenHost& host, ViewEvent& event) {
    const int w = width_, h = height_;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const bool distance = ColouringOf(place_).needs_distance();
    std::atomic<bool> stop{false};
    bool interrupted = false;
    ViewProgress progress;
    Clock::time_point shown = Clock::now();
    // Between the engine's slices: the events that came meanwhile, as the loop beside a
    // calculating thread takes them, and the progress now and then.
    progress.poll = [&] {
        if (interrupted) return;
        ViewEvent next;
        while (host.PollEvent(next)) {
            if (!PassesThrough(next)) {
                event = next;
                interrupted = true;
                stop = true;
                return;
            }
            Handle(next, host);
            Show(host, progress.Get().first);
        }
        if (Clock::now() - shown < kSlicesProgressInterval) return;
        const auto [phase, fraction] = progress.Get();
        Show(host, phase + " " + Percent(fraction));
        shown = Clock::now();
    };
    const ViewPlace place = place_;
    const Clock::time_point start = Clock::now();
    for (const int step : {kCoarseStep, 1}) {
        ViewData data;
        data.Resize(n, distance);
        if (!engine_->Calculate(place, w, h, step, data, stop, progress)) return !interrupted;
        TakePicture(data, place, step == 1, start);
        if (step > 1) Show(host, progress.Get().first);
    }
    return true;
}

std::vector<std::string> DeepView::InfoLines(const std::string& phase) const {
    std::string line =
        "zoom " + place_.zoom.Short(3) + "  iterations " + std::to_string(place_.iter);
    if (!phase.empty()) line += "  " + phase;
    if (last_seconds_ >= 0) line += "  last " + Seconds(last_seconds_);
    if (!message_.empty()) line += "  " + message_;
    std::vector<std::string> lines = {line};
    if (help_) {
        lines.push_back("");
        for (const std::string& key : KeyHelp()) lines.push_back(key);
    }
    return lines;
}

void DeepView::Show(SecondScreenHost& host, const std::string& phase) {
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    frame_.assign(n, 0);
    if (data_.n.size() == n) {
        const std::vector<std::uint32_t>& colours = Colours();
        // A drag under way shows the picture where the pointer has taken it.
        const int dx = pressed_ ? drag_x_ - press_x_ : 0, dy = pressed_ ? drag_y_ - press_y_ : 0;
        for (int y = 0; y < height_; ++y) {
            const int sy = y - dy;
            if (sy < 0 || sy >= height_) continue;
            for (int x = 0; x < width_; ++x) {
                const int sx = x - dx;
                if (sx < 0 || sx >= width_) continue;
                frame_[static_cast<std::size_t>(y) * width_ + x] =
                    colours[static_cast<std::size_t>(sy) * width_ + sx];
            }
        }
    }
    DrawInsets();
    DrawOverlay(frame_.data(), width_, height_, InfoLines(phase));
    host.Present(frame_.data(), width_, height_);
}

bool DeepView::Holds(const ViewPlace& place) const {
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    return counts_full_ && data_.n.size() == pixels && SamePicture(counts_place_, place) &&
           (data_.distance || !ColouringOf(place).needs_distance());
}

const std::vector<std::uint32_t>& DeepView::Colours() {
    const std::string key = place_.Text();
    if (colours_for_ == key && colours_.size() == data_.n.size()) return colours_;
    const Colouring c = ColouringOf(place_);
    const std::size_t n = data_.n.size();
    PixelRows rows;
    rows.n = data_.n.data();
    rows.escaped = data_.escaped.data();
    rows.nf = data_.nf.data();
    rows.dex = data_.distance ? data_.dex.data() : nullptr;
    rows.dey = data_.distance ? data_.dey.data() : nullptr;
    rows.count = n;
    CountHistogram histogram;
    if (c.needs_histogram()) {
        histogram.Add(rows);
        histogram.Finish();
    }
    std::vector<std::uint16_t> rgb(3 * n);
    ColourRow(c, c.needs_histogram() ? &histogram : nullptr, rows, rgb.data());
    colours_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        colours_[i] = Packed({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    colours_for_ = key;
    return colours_;
}

void DeepView::DrawInsets() {
    if (!julia_ && !orbit_) return;
    const int x = std::clamp(pointer_x_, 0, width_ - 1), y = std::clamp(pointer_y_, 0, height_ - 1);
    const std::string key = place_.Text() + " " + std::to_string(x) + " " + std::to_string(y) +
                            " " + std::to_string(width_) + "x" + std::to_string(height_);
    if (key != insets_for_) {
        julia_picture_.clear();
        orbit_points_.clear();
        insets_for_ = key;
    }
    if (orbit_) {
        if (orbit_points_.empty()) {
            orbit_points_ = OrbitPixels(place_, width_, height_, x, y,
                                        static_cast<int>(std::min(place_.iter, kOrbitPoints)));
        }
        DrawOrbit(frame_.data(), width_, height_, orbit_points_);
    }
    if (julia_) {
        const int side = JuliaSide(width_, height_);
        if (julia_picture_.empty()) {
            const auto [cr, ci] = PointAt(place_, width_, height_, x, y);
            julia_picture_ = JuliaPicture(cr, ci, side, kJuliaIterations);
        }
        DrawInset(frame_.data(), width_, height_, julia_picture_, side);
    }
}

}  // namespace orvane
