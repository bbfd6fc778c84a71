// SPDX-License-Identifier: MIT
// The deep engine behind the view: rows taken into the view's data, the view's stop flag and
// progress through the engine's control, the full picture's reference made ahead, and the
// reference kept for the next picture.
#include "deepview/deep_engine_view.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace orvane {

namespace {

// Rows into the view's data, which is the picture's size.
class CopySink final : public DeepRowSink {
  public:
    explicit CopySink(ViewData& data) : data_(data) {}
    bool Take(const DeepRows& rows) override {
        Copy(rows, rows.n, data_.n.data());
        Copy(rows, rows.escaped, data_.escaped.data());
        Copy(rows, rows.nf, data_.nf.data());
        if (data_.distance) {
            Copy(rows, rows.dex, data_.dex.data());
            Copy(rows, rows.dey, data_.dey.data());
        }
        return true;
    }

  private:
    template <typename T>
    static void Copy(const DeepRows& rows, const T* in, T* out) {
        if (in == nullptr) return;
        const std::size_t first = static_cast<std::size_t>(rows.first_row) * rows.width;
        std::copy(in, in + static_cast<std::size_t>(rows.rows) * rows.width, out + first);
    }

    ViewData& data_;
};

// A reference's render has no rows.
struct NoRows final : DeepRowSink {
    bool Take(const DeepRows&) override { return true; }
};

std::string KeyOf(const DeepRequest& request) {
    const DeepText& t = request.text;
    return t.re + "," + t.im + "," + t.zoom + "," + std::to_string(t.iter) + " " +
           std::to_string(request.width) + "x" + std::to_string(request.height);
}

}  // namespace

DeepEngineView::~DeepEngineView() {
    DropAhead();
}

bool DeepEngineView::MayTake(std::size_t bytes) {
    std::lock_guard lock(memory_);
    return platform_->MayTake(bytes);
}

DeepRequest DeepEngineView::RequestFor(const ViewPlace& place, int width, int height, int step,
                                       bool distance) const {
    DeepRequest request;
    request.wants.escaped = true;
    request.wants.nf = true;
    request.wants.distance = distance;
    request.text = place.Deep();
    request.width = CoarseSide(width, step);
    request.height = CoarseSide(height, step);
    request.threads = threads_;
    return request;
}

void DeepEngineView::SetUp(DeepControl& control, const std::atomic<bool>* stop,
                           ViewProgress* progress, const std::string& prefix) {
    if (stop) {
        // The view may look at its events in Poll and set the stop flag there.
        control.poll = [stop, progress, prefix](DeepControl& c) {
            progress->Set(prefix + DeepPhaseName(c.phase()), c.fraction());
            progress->Poll();
            if (stop->load(std::memory_order_relaxed)) c.RequestStop();
        };
    }
    if (platform_) control.may_take = [this](std::size_t bytes) { return MayTake(bytes); };
}

DeepOutcome DeepEngineView::Render(const DeepRequest& request,
                                   std::shared_ptr<const DeepReference>& reference,
                                   DeepRowSink& sink, DeepControl& control) {
    stats_ = DeepStats{};
    const DeepOutcome outcome = RenderDeep(request, reference, sink, control, &stats_);
    if (outcome != DeepOutcome::NoMemory || !reference_) return outcome;
    // The reference kept for later pictures may be what leaves too little for this one's.
    reference_.reset();
    reference.reset();
    stats_ = DeepStats{};
    return RenderDeep(request, reference, sink, control, &stats_);
}

void DeepEngineView::DropAhead() {
    if (!ahead_) return;
    ahead_->control.RequestStop();
    if (ahead_->thread.joinable()) ahead_->thread.join();
    ahead_.reset();
}

void DeepEngineView::MakeAhead(const DeepRequest& request, bool apart,
                               const std::atomic<bool>& stop, ViewProgress& progress) {
    const std::string key = KeyOf(request);
    if (ahead_ && ahead_->key == key) return;
    DropAhead();
    ahead_ = std::make_unique<Ahead>();
    ahead_->key = key;
    DeepRequest r = request;
    r.reference_only = true;
    Ahead& a = *ahead_;
    if (apart) {
        // Stopped by DropAhead alone: it may outlast the view's stop flag.
        SetUp(a.control, nullptr, nullptr, "");
        try {
            a.thread = std::thread([&a, r] {
                NoRows none;
                const DeepOutcome outcome = RenderDeep(r, a.reference, none, a.control);
                {
                    std::lock_guard lock(a.mutex);
                    a.outcome = outcome;
                    a.done = true;
                }
                a.finished.notify_all();
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: made here instead.
        }
    }
    SetUp(a.control, &stop, &progress, "");
    NoRows none;
    a.outcome = Render(r, a.reference, none, a.control);
    a.done = true;
}

std::shared_ptr<const DeepReference> DeepEngineView::TakeAhead(const std::string& key,
                                                               DeepOutcome& outcome,
                                                               const std::atomic<bool>& stop,
                                                               ViewProgress& progress) {
    outcome = DeepOutcome::Stopped;
    if (!ahead_ || ahead_->key != key) return nullptr;
    Ahead& a = *ahead_;
    for (;;) {
        {
            std::lock_guard lock(a.mutex);
            if (a.done) break;
        }
        // Input stops the wait at once; the reference goes on for the view that follows, which
        // keeps it when it is the same picture's. A view on this thread looks at its input in
        // Poll, called without the lock.
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        progress.Set(DeepPhaseName(a.control.phase()), a.control.fraction());
        progress.Poll();
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        std::unique_lock lock(a.mutex);
        a.finished.wait_for(lock, std::chrono::milliseconds(2), [&a] { return a.done; });
    }
    if (a.thread.joinable()) a.thread.join();
    outcome = a.outcome;
    std::shared_ptr<const DeepReference> made =
        outcome == DeepOutcome::Done ? ahead_->reference : nullptr;
    // A reference stopped on the way is made afresh next time.
    if (outcome != DeepOutcome::Done) ahead_.reset();
    return made;
}

double DeepEngineView::ReferenceWait() const {
    if (!ahead_) return 0;
    Ahead& a = *ahead_;
    {
        std::lock_guard lock(a.mutex);
        if (a.done) return 0;
    }
    // The orbit's share done so far, at the pace so far; its table takes a small part of that.
    // Nothing done yet tells nothing.
    if (a.control.phase() != DeepPhase::Reference) return 0;
    const double f = a.control.fraction();
    if (!(f > 0)) return 0;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - a.started).count();
    return elapsed * (1 - f) / f;
}

ViewOutcome DeepEngineView::Calculate(const ViewPlace& place, int width, int height, int step,
                                      ViewData& data, const std::atomic<bool>& stop,
                                      ViewProgress& progress) {
    const DeepRequest request = RequestFor(place, width, height, step, data.distance);
    const DeepRequest full = RequestFor(place, width, height, 1, data.distance);
    const std::string prefix = step > 1 ? "coarse " : "";
    DeepControl control;
    SetUp(control, &stop, &progress, prefix);
    CopySink sink(data);
    DeepOutcome outcome = DeepOutcome::Done;
    if (step > 1) {
        // The reference before serves the coarse picture while the full picture's own is made
        // beside it; else the full picture's own is made first and serves both.
        const bool served =
            reference_ && reference_->Serves(request.text, request.width, request.height);
        MakeAhead(full, served, stop, progress);
        std::shared_ptr<const DeepReference> from = reference_;
        DeepRequest beside = request;
        if (served && ahead_->thread.joinable()) {
            // The orbit made beside keeps a processor of its own: sharing one would slow the
            // full picture, which waits for it, by more than the coarse one gains.
            const int all =
                threads_ > 0 ? threads_ : static_cast<int>(std::thread::hardware_concurrency());
            beside.threads = std::max(1, all - 1);
        }
        if (!served) {
            from = TakeAhead(KeyOf(full), outcome, stop, progress);
            if (!from)
                return outcome == DeepOutcome::NoMemory ? ViewOutcome::NoMemory
                                                        : ViewOutcome::Stopped;
        }
        outcome = Render(beside, from, sink, control);
    } else {
        // A reference elsewhere than the picture's centre may count a pixel on the edge of
        // chaos one way where the picture's own reference counts it another: the full picture
        // gets its own, so that it is exactly the picture of its deep text, and the next coarse
        // picture starts from it.
        // Without the reference made ahead (it was refused memory beside the one kept), the
        // render makes it.
        DeepOutcome made = DeepOutcome::Done;
        std::shared_ptr<const DeepReference> own = TakeAhead(KeyOf(full), made, stop, progress);
        if (stop.load()) return ViewOutcome::Stopped;
        outcome = Render(request, own, sink, control);
        if (own) reference_ = std::move(own);
        DropAhead();
    }
    switch (outcome) {
        case DeepOutcome::Done:
            return ViewOutcome::Done;
        case DeepOutcome::NoMemory:
            return ViewOutcome::NoMemory;
        default:
            return ViewOutcome::Stopped;
    }
}

}  // namespace orvane
