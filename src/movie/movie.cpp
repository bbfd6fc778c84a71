// SPDX-License-Identifier: MIT
// The movie from start to end: the plan, the keyframes a run owes, the reference they share,
// the frames and the encoder, the progress line, Ctrl+C, and the messages and exit statuses.
#include "movie/movie.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "deep/deep_engine.h"
#include "movie/frame_maker.h"
#include "movie/frame_writer.h"
#include "movie/keyframe_files.h"
#include "movie/keyframe_reader.h"
#include "movie/movie_plan.h"
#include "movie/queued_rows.h"
#include "movie/yuv420.h"
#include "movie/zoom_steps.h"
#include "platform/child_pipe.h"
#include "render/colour_choice.h"
#include "render/deep_output.h"
#include "render/progress_line.h"
#include "render/stop_signals.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoEncoder = "the movie needs the ffmpeg program (Debian's package ffmpeg)";

// Frames made or being written at once: one made while others wait for the encoder.
constexpr int kFramesInFlight = 3;

// More doublings than any zoom a deep text can name needs.
constexpr int kMaxDoublings = 400000;

void Say(Platform& platform, const std::string& text) {
    platform.ErrorWrite("orvane: " + text + "\n");
}

std::string Duration(double seconds) {
    const long s = std::lround(seconds);
    char text[48];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

// The movie's progress on a terminal: keyframes done, frames encoded and the time left, one
// line rewritten at most ten times a second.
class MovieProgress {
  public:
    MovieProgress(Platform& platform, bool shown) : platform_(platform), shown_(shown) {}
    ~MovieProgress() { Break(); }

    // `done` of `total` steps of a stage named by `what`; the time left from the stage's pace.
    void Show(const std::string& what, std::int64_t done, std::int64_t total, double share_in = 0) {
        if (!shown_) return;
        const Clock::time_point now = Clock::now();
        if (what != stage_) {
            stage_ = what;
            stage_start_ = now;
            stage_first_ = done + share_in;
        } else if (now - last_ < std::chrono::milliseconds(100) && done < total) {
            return;
        }
        last_ = now;
        const double progress = done + share_in - stage_first_;
        const double spent = std::chrono::duration<double>(now - stage_start_).count();
        std::string line = what + " " + std::to_string(done) + "/" + std::to_string(total);
        if (progress > 0 && done < total)
            line += ", " + Duration(spent / progress * (total - done - share_in)) + " left";
        platform_.ErrorWrite("\r" + line + "\x1b[K");
        drawn_ = true;
    }
    void Break() {
        if (drawn_) platform_.ErrorWrite("\n");
        drawn_ = false;
    }

  private:
    Platform& platform_;
    bool shown_;
    std::string stage_;
    Clock::time_point stage_start_, last_;
    double stage_first_ = 0;
    bool drawn_ = false;
};

// Takes a band and ends the render: for the reference alone.
class NoRows : public DeepRowSink {
  public:
    bool Take(const DeepRows&) override { return false; }
};

class Movie {
  public:
    Movie(const MovieOptions& o, Platform& platform, const MoviePlan& plan, const ZoomSteps& steps)
        : o_(o),
          platform_(platform),
          plan_(plan),
          steps_(steps),
          folder_(o.work.empty() ? o.out + ".frames" : o.work),
          progress_(platform, o.progress.value_or(ProgressLine::ErrorIsTerminal())) {}

    int Run() {
        // Before hours of keyframes, not after.
        if (!o_.slice && !ChildPipe::OnPath("ffmpeg", platform_.GetEnv("PATH").value_or(""))) {
            Say(platform_, kNoEncoder);
            return 1;
        }
        if (!platform_.MakeDirectories(folder_, 0755)) {
            Say(platform_, "cannot create the folder " + folder_ + ": " + platform_.open_error());
            return 1;
        }
        int first = 0, count = steps_.keyframes();
        if (o_.slice) {
            first = o_.slice->first;
            count = std::max(0, std::min(o_.slice->second, steps_.keyframes() - first));
        }
        if (!o_.assemble) {
            if (const int status = RenderKeyframes(first, count)) return status;
        }
        if (o_.slice) return 0;
        return Assemble();
    }

  private:
    int KeyframeWidth() const { return 2 * plan_.width; }
    int KeyframeHeight() const { return 2 * plan_.height; }

    bool Done(int k) const {
        return KeyframeDone(KeyframePath(folder_, k), steps_.Keyframe(k), KeyframeWidth(),
                            KeyframeHeight());
    }

    // The render's common part: the request and a control that polls for Ctrl+C.
    DeepRequest Request(int k) const {
        DeepRequest r;
        r.text = steps_.Keyframe(k);
        r.width = KeyframeWidth(), r.height = KeyframeHeight();
        r.threads = o_.threads;
        r.vector_width = o_.vector_width;
        return r;
    }
    void Watch(DeepControl& control, int done, int total) {
        control.poll = [this, done, total](DeepControl& c) {
            if (const int s = signals_.Arrived()) {
                sig_ = s;
                c.RequestStop();
            }
            progress_.Show(
                "keyframes", done, total,
                c.phase() == DeepPhase::Pixels ? 0.5 + 0.5 * c.fraction() : 0.5 * c.fraction());
        };
        control.pause_point = [this](std::string_view name) {
            platform_.test_hooks().PausePoint(name);
        };
    }

    // The deepest keyframe's reference, which every keyframe it serves is rendered with.
    int MakeReference() {
        DeepControl control;
        Watch(control, 0, 1);
        DeepRequest r = Request(steps_.last);
        r.band_rows = 1;
        NoRows none;
        const DeepOutcome outcome = RenderDeep(r, reference_, none, control);
        if (outcome == DeepOutcome::Stopped || sig_) return Stopped();
        if (outcome == DeepOutcome::NoMemory) {
            progress_.Break();
            Say(platform_, "not enough memory for the movie's reference orbit");
            return 1;
        }
        return 0;
    }

    int RenderKeyframes(int first, int count) {
        // Deepest first: its render makes the reference the others take.
        std::vector<int> owed;
        for (int k = first + count - 1; k >= first; --k)
            if (!Done(k)) owed.push_back(k);
        if (owed.empty()) return 0;
        if (owed.front() != steps_.last) {
            if (const int status = MakeReference()) return status;
        }
        int done = 0;
        for (const int k : owed) {
            if (const int status = RenderKeyframe(k, done, static_cast<int>(owed.size())))
                return status;
            ++done;
            platform_.test_hooks().PausePoint("movie-keyframe");
        }
        progress_.Show("keyframes", done, done);
        progress_.Break();
        return 0;
    }

    int RenderKeyframe(int k, int done, int total) {
        std::string error;
        std::optional<Colouring> colouring = ColouringFromOptions(plan_.end.options, error);
        if (!colouring) {
            Say(platform_, error);
            return 2;
        }
        DeepOutputSetup setup;
        setup.width = KeyframeWidth(), setup.height = KeyframeHeight();
        setup.text = steps_.Keyframe(k);
        setup.colouring = *colouring;
        setup.png = KeyframePath(folder_, k);
        std::unique_ptr<DeepOutput> output = DeepOutput::Create(platform_, setup, nullptr, error);
        if (!output) {
            progress_.Break();
            Say(platform_, error);
            return 1;
        }
        DeepRequest r = Request(k);
        r.wants = output->wants();
        DeepControl control;
        Watch(control, done, total);
        // The deepest keyframe's own reference whenever it serves, never the one a shallower
        // keyframe was last rendered with: the keyframe does not depend on the slice.
        std::shared_ptr<const DeepReference> reference = reference_;
        QueuedRows queued(*output);
        const DeepOutcome outcome = RenderDeep(r, reference, queued, control);
        const bool taken = outcome == DeepOutcome::Done && queued.Finish();
        if (k == steps_.last) reference_ = reference;
        if (outcome == DeepOutcome::Stopped || sig_) return Stopped();
        if (outcome == DeepOutcome::NoMemory) {
            progress_.Break();
            Say(platform_, "not enough memory for keyframe " + std::to_string(k));
            return 1;
        }
        if (!taken || !output->Finish(error)) {
            if (!taken) output->Finish(error);
            progress_.Break();
            Say(platform_, error);
            return 1;
        }
        return 0;
    }

    std::vector<std::string> EncoderArguments(const std::string& file) const {
        std::vector<std::string> a = {
            "ffmpeg",     "-hide_banner",
            "-loglevel",  "error",
            "-nostdin",   "-y",
            "-f",         "rawvideo",
            "-pix_fmt",   "yuv420p",
            "-s",         std::to_string(plan_.width) + "x" + std::to_string(plan_.height),
            "-framerate", std::to_string(plan_.fps),
            "-i",         "pipe:0"};
        if (plan_.encoder == "av1") {
            a.insert(a.end(),
                     {"-c:v", "libsvtav1", "-preset", "8", "-crf", std::to_string(plan_.quality)});
        } else {
            a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf",
                               std::to_string(plan_.quality)});
        }
        // No version or date in the file: the same frames make the same file.
        a.insert(a.end(),
                 {"-pix_fmt", "yuv420p", "-fflags", "+bitexact", "-flags:v", "+bitexact", file});
        return a;
    }

    int Assemble() {
        for (int k = 0; k < steps_.keyframes(); ++k) {
            if (!Done(k)) {
                Say(platform_, KeyframePath(folder_, k) +
                                   " is missing or unfinished: the movie needs every keyframe");
                return 1;
            }
        }
        // The video goes under a temporary name with the same ending, for ffmpeg to know its
        // kind, and takes its name once complete.
        const std::size_t slash = o_.out.rfind('/');
        const std::size_t dot = o_.out.rfind('.');
        const std::string ending =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? o_.out.substr(dot)
                : "";
        const std::string temporary = o_.out + ".partial" + ending;
        bool missing = false;
        std::string error;
        std::unique_ptr<ChildPipe> encoder =
            ChildPipe::Start(EncoderArguments(temporary), missing, error);
        if (!encoder) {
            Say(platform_, missing ? kNoEncoder : "cannot start ffmpeg: " + error);
            return 1;
        }
        FrameMaker maker(plan_.width, plan_.height, o_.threads);
        KeyframeReader keyframes(folder_, KeyframeWidth(), KeyframeHeight(), steps_.last);
        auto writer = std::make_unique<FrameWriter>(
            *encoder, Yuv420Bytes(plan_.width, plan_.height), kFramesInFlight);
        // The writer first: its thread may be writing to the encoder.
        const auto fail = [&](const std::string& why, int status) {
            writer.reset();
            encoder->Kill();
            platform_.Delete(temporary);
            progress_.Break();
            if (!why.empty()) Say(platform_, why);
            return status;
        };
        const std::string ended = "ffmpeg ended before the movie's last frame";
        for (std::int64_t f = 0; f < steps_.frames; ++f) {
            if (const int s = signals_.Arrived()) {
                sig_ = s;
                return fail("movie stopped; " + o_.out + " was not written", 128 + s);
            }
            const FramePosition p = PositionOf(steps_, f);
            const bool at_end = p.k + 1 > steps_.last || p.s >= 1.0;
            const int k = at_end ? steps_.last : p.k;
            const bool blend = !at_end && p.s > 0;
            const RgbImage* a = keyframes.Get(k, error);
            if (!a) return fail(error, 1);
            const RgbImage* b = blend ? keyframes.Get(k + 1, error) : nullptr;
            if (blend && !b) return fail(error, 1);
            std::uint8_t* frame = writer->Next();
            if (!frame) return fail(ended, 1);
            // At the end the frame is the last keyframe's own, shrunk by 2.
            maker.MakeYuv(*a, b, at_end ? 0.0 : p.s, frame);
            if (f == 0) platform_.test_hooks().PausePoint("movie-frame");
            writer->Send();
            progress_.Show("frames", f + 1, steps_.frames);
        }
        if (!writer->Drain()) return fail(ended, 1);
        writer.reset();
        const int status = encoder->Finish();
        if (status != 0) {
            platform_.Delete(temporary);
            progress_.Break();
            Say(platform_, "ffmpeg failed (status " + std::to_string(status) + "); " + o_.out +
                               " was not written");
            return 1;
        }
        if (!platform_.Rename(temporary, o_.out)) {
            platform_.Delete(temporary);
            progress_.Break();
            Say(platform_, "cannot write " + o_.out + ": " + platform_.open_error());
            return 1;
        }
        progress_.Break();
        return 0;
    }

    int Stopped() {
        progress_.Break();
        Say(platform_, "movie stopped; the finished keyframes stay in " + folder_);
        return 128 + sig_;
    }

    const MovieOptions& o_;
    Platform& platform_;
    const MoviePlan& plan_;
    const ZoomSteps& steps_;
    std::string folder_;
    MovieProgress progress_;
    // Before any thread starts, so that every one of them has the signals blocked.
    StopSignals signals_;
    int sig_ = 0;
    std::shared_ptr<const DeepReference> reference_;
};

}  // namespace

int RunMovie(const MovieOptions& o, Platform& platform) {
    MoviePlan plan;
    std::string error;
    if (!ReadMoviePlan(platform, o.plan, plan, error)) {
        Say(platform, error);
        return 2;
    }
    ZoomSteps steps;
    if (!MakeZoomSteps(plan.end, plan.start_zoom, plan.fps * plan.seconds_per_doubling,
                       kMaxDoublings, steps, error)) {
        Say(platform, o.plan + ": " + error);
        return 2;
    }
    if (o.print_keyframes) {
        platform.ConsoleWrite(std::to_string(steps.keyframes()) + "\n");
        return 0;
    }
    if (o.slice && o.slice->first >= steps.keyframes()) return 0;
    return Movie(o, platform, plan, steps).Run();
}

}  // namespace orvane
