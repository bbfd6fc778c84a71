// SPDX-License-Identifier: MIT
// The deep view's loop: a picture calculated on a thread of its own (or in slices between the
// engine's polls), coarse then full, while the screen's events are watched; each event moves
// the view or changes what is shown.
#include "deepview/deep_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <string_view>
#include <system_error>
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

int DeepView::CoarseStepFor(int width, int height) const {
    int step = kCoarseStep;
    while (step < kCoarsestStep &&
           seconds_per_pixel_ * CoarseSide(width, step) * CoarseSide(height, step) > kCoarseSeconds)
        step *= 2;
    return step;
}

std::array<int, 3> DeepView::PreparePhases(int width, int height, bool distance) {
    const std::array<int, 3> steps = {CoarseStepFor(width, height), kMiddleStep, 1};
    // The pictures before were given up for the ones after: the largest buffers take the
    // largest pictures.
    std::sort(std::begin(next_), std::end(next_),
              [](const ViewData& a, const ViewData& b) { return a.n.capacity() < b.n.capacity(); });
    for (int k = 0; k < 3; ++k) {
        next_[k].Resize(static_cast<std::size_t>(CoarseSide(width, steps[k])) *
                            static_cast<std::size_t>(CoarseSide(height, steps[k])),
                        distance);
    }
    return steps;
}

bool DeepView::WantsMiddle(double per_pixel) const {
    return per_pixel > 0 &&
           engine_->ReferenceWait() > per_pixel * static_cast<double>(next_[1].n.size());
}

void DeepView::TakePicture(ViewData& data, int step, const ViewPlace& place, bool full,
                           Clock::time_point start) {
    // The buffer given up takes the picture after.
    std::swap(data_, data);
    data_step_ = step;
    data_width_ = width_, data_height_ = height_;
    colours_for_.clear();
    counts_place_ = place;
    counts_full_ = full;
    if (full) last_seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
}

void DeepView::SayNoMemory(int width, int height) {
    // Said until the next view; the last picture shown stays, and the view goes on.
    message_ = "not enough memory for a deep render of " + std::to_string(width) + " x " +
               std::to_string(height);
}

bool DeepView::Calculate(SecondScreenHost& host, ViewEvent& event) {
    if (calculation_ == Calculation::Slices) return CalculateInSlices(host, event);
    const int w = width_, h = height_;
    const bool distance = ColouringOf(place_).needs_distance();
    // Each phase's step and the buffer it is calculated into; the middle one may be left out.
    const std::array<int, 3> steps = PreparePhases(w, h, distance);
    std::atomic<bool> stop{false};
    ViewProgress progress;
    std::mutex mutex;
    std::condition_variable changed;
    int phases_done = 0;
    bool finished = false;
    ViewOutcome outcome = ViewOutcome::Done;
    const ViewPlace place = place_;
    const Clock::time_point start = Clock::now();
    const double per_pixel = seconds_per_pixel_;
    std::thread worker([&] {
        for (int k = 0; k < 3; ++k) {
            if (k == 1 && !WantsMiddle(per_pixel)) continue;
            const Clock::time_point phase_start = Clock::now();
            const ViewOutcome got =
                engine_->Calculate(place, w, h, steps[k], next_[k], stop, progress);
            {
                std::lock_guard lock(mutex);
                outcome = got;
                if (got == ViewOutcome::Done) phases_done = k + 1;
                if (got == ViewOutcome::Done && k == 2) {
                    seconds_per_pixel_ =
                        std::chrono::duration<double>(Clock::now() - phase_start).count() /
                        (static_cast<double>(w) * h);
                }
                finished = got != ViewOutcome::Done || k == 2;
            }
            changed.notify_one();
            if (got != ViewOutcome::Done) return;
        }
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
            // Each phase is shown once it is whole; the worker writes the other buffers meanwhile.
            TakePicture(next_[done - 1], steps[done - 1], place, done == 3, start);
            shown = done;
        }
        if (over) break;
        const auto [phase, fraction] = progress.Get();
        Show(host, phase + " " + Percent(fraction));
    }
    worker.join();
    if (!interrupted && outcome == ViewOutcome::NoMemory) SayNoMemory(w, h);
    // Stopped, the last picture shown stays until the next one is ready.
    return !interrupted;
}

bool DeepView::CalculateInSlices(SecondScreenHost& host, ViewEvent& event) {
    const int w = width_, h = height_;
    const bool distance = ColouringOf(place_).needs_distance();
    const std::array<int, 3> steps = PreparePhases(w, h, distance);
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
    for (int k = 0; k < 3; ++k) {
        if (k == 1 && !WantsMiddle(seconds_per_pixel_)) continue;
        const Clock::time_point phase_start = Clock::now();
        const ViewOutcome got = engine_->Calculate(place, w, h, steps[k], next_[k], stop, progress);
        if (got != ViewOutcome::Done) {
            if (!interrupted && got == ViewOutcome::NoMemory) SayNoMemory(w, h);
            return !interrupted;
        }
        if (k == 2) {
            seconds_per_pixel_ = std::chrono::duration<double>(Clock::now() - phase_start).count() /
                                 (static_cast<double>(w) * h);
        }
        TakePicture(next_[k], steps[k], place, k == 2, start);
        if (k < 2) Show(host, progress.Get().first);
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
    frame_.resize(n);
    if (HasData()) {
        const std::vector<std::uint32_t>& colours = Colours();
        // A drag under way shows the picture where the pointer has taken it.
        const int dx = pressed_ ? drag_x_ - press_x_ : 0, dy = pressed_ ? drag_y_ - press_y_ : 0;
        const int step = data_step_, row_pixels = CoarseSide(width_, step);
        // The columns that come from the picture; the rest are black.
        const int left = std::clamp(dx, 0, width_), right = std::clamp(width_ + dx, 0, width_);
        int made_for = -1;  // the picture's row the last row drawn came from
        const std::uint32_t* made = nullptr;
        for (int y = 0; y < height_; ++y) {
            std::uint32_t* out = frame_.data() + static_cast<std::size_t>(y) * width_;
            const int sy = y - dy;
            if (sy < 0 || sy >= height_) {
                std::fill(out, out + width_, 0);
                continue;
            }
            // The rows of a coarse picture's block are the same.
            if (sy / step == made_for) {
                std::copy(made, made + width_, out);
                continue;
            }
            const std::uint32_t* in =
                colours.data() + static_cast<std::size_t>(sy / step) * row_pixels;
            std::fill(out, out + left, 0);
            std::fill(out + right, out + width_, 0);
            if (step == 1) {
                std::copy(in + (left - dx), in + (right - dx), out + left);
            } else {
                for (int x = left; x < right;) {
                    const int sx = x - dx, end = std::min(right, x + step - sx % step);
                    std::fill(out + x, out + end, in[sx / step]);
                    x = end;
                }
                made_for = sy / step, made = out;
            }
        }
    } else {
        std::fill(frame_.begin(), frame_.end(), 0);
    }
    DrawInsets();
    DrawOverlay(frame_.data(), width_, height_, InfoLines(phase));
    host.Present(frame_.data(), width_, height_);
}

bool DeepView::HasData() const {
    const std::size_t pixels = static_cast<std::size_t>(CoarseSide(width_, data_step_)) *
                               static_cast<std::size_t>(CoarseSide(height_, data_step_));
    return data_width_ == width_ && data_height_ == height_ && data_.n.size() == pixels &&
           pixels > 0;
}

bool DeepView::Holds(const ViewPlace& place) const {
    return counts_full_ && data_step_ == 1 && HasData() && SamePicture(counts_place_, place) &&
           (data_.distance || !ColouringOf(place).needs_distance());
}

const std::vector<std::uint32_t>& DeepView::Colours() {
    // The colours depend on the data (colours_for_ is cleared when they change) and on the
    // colouring's options alone.
    std::string key = "colours";
    for (const auto& [name, value] : place_.extra) {
        if (!IsColouringKey(name)) continue;
        key.append(",").append(name).append("=").append(value);
    }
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
    colours_.resize(n);
    // Each pixel's colour is its own: a full picture is coloured in pieces on every processor,
    // so that it is shown the moment it is calculated.
    const auto colour = [&](std::size_t first, std::size_t count) {
        PixelRows part = rows;
        part.n += first, part.escaped += first, part.nf += first;
        if (part.dex) part.dex += first, part.dey += first;
        part.count = count;
        std::vector<std::uint16_t> rgb(3 * count);
        ColourRow(c, c.needs_histogram() ? &histogram : nullptr, part, rgb.data());
        for (std::size_t i = 0; i < count; ++i)
            colours_[first + i] = Packed({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    };
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const std::size_t pieces = std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), (n + kPiece - 1) / kPiece);
    if (pieces <= 1) {
        colour(0, n);
    } else {
        const std::size_t each = (n + pieces - 1) / pieces;
        const auto piece = [&](std::size_t k) {
            const std::size_t first = std::min(n, k * each);
            colour(first, std::min(n, first + each) - first);
        };
        std::vector<std::thread> helpers;
        std::size_t k = 1;
        try {
            for (; k < pieces; ++k) helpers.emplace_back(piece, k);
        } catch (const std::system_error&) {
            // No more threads to be had: this one colours the rest.
        }
        for (std::size_t rest = k; rest < pieces; ++rest) piece(rest);
        piece(0);
        for (std::thread& t : helpers) t.join();
    }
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
