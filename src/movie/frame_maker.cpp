// SPDX-License-Identifier: MIT
#include "movie/frame_maker.h"

#include <algorithm>
#include <cmath>

#include "movie/yuv420.h"

namespace orvane {

namespace {

// Rows a thread takes at once: even, for the chroma of yuv420p's row pairs.
constexpr int kRowsPerTake = 8;
// The border over which the deeper keyframe fades in, as a share of the frame's side.
constexpr double kFadeShare = 0.04;

}  // namespace

FrameMaker::FrameMaker(int width, int height, int threads) : width_(width), height_(height) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 1; t < threads; ++t) threads_.emplace_back([this] { Work(); });
}

FrameMaker::~FrameMaker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void FrameMaker::Taps(int n, double scale, std::vector<Tap>& taps, std::vector<bool>& inside) {
    taps.assign(static_cast<std::size_t>(n), Tap{});
    inside.assign(static_cast<std::size_t>(n), false);
    const int line = 2 * n;
    for (int i = 0; i < n; ++i) {
        // Frame pixel i covers [lo, hi) in the keyframe's pixel edges.
        const double lo = n + (i - n / 2.0) * scale, hi = lo + scale;
        Tap& t = taps[static_cast<std::size_t>(i)];
        inside[static_cast<std::size_t>(i)] = lo >= -1e-9 && hi <= line + 1e-9;
        const int first = std::clamp(static_cast<int>(std::floor(lo)), 0, line - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(hi)) - 1, first, line - 1);
        t.first = first;
        t.count = std::min(last - first + 1, 6);
        for (int p = 0; p < t.count; ++p) {
            const double cover = std::min(hi, first + p + 1.0) - std::max(lo, first + p + 0.0);
            t.weight[p] = static_cast<float>(std::max(cover, 0.0) / scale);
        }
    }
}

void FrameMaker::Make(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* rgb) {
    Start(a, b, s, rgb, false);
}

void FrameMaker::MakeYuv(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* yuv) {
    Start(a, b, s, yuv, true);
}

void FrameMaker::Start(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* out,
                       bool yuv) {
    a_ = &a, b_ = b, s_ = s, out_ = out, yuv_ = yuv;
    const double scale = std::exp2(1.0 - s);
    Taps(width_, scale, ax_, bx_in_);
    Taps(height_, scale, ay_, by_in_);
    if (b) {
        Taps(width_, 2 * scale, bx_, bx_in_);
        Taps(height_, 2 * scale, by_, by_in_);
        // The fade across the border of what the deeper keyframe covers.
        const auto fade = [](const std::vector<bool>& in, double border, std::vector<float>& f) {
            const int n = static_cast<int>(in.size());
            int lo = 0, hi = n;
            while (lo < n && !in[static_cast<std::size_t>(lo)]) ++lo;
            while (hi > lo && !in[static_cast<std::size_t>(hi - 1)]) --hi;
            f.assign(static_cast<std::size_t>(n), 0.0f);
            for (int i = lo; i < hi; ++i) {
                const double edge = std::min(i - lo, hi - 1 - i) + 0.5;
                f[static_cast<std::size_t>(i)] = static_cast<float>(std::min(edge / border, 1.0));
            }
        };
        fade(bx_in_, std::max(1.0, kFadeShare * width_), fade_x_);
        fade(by_in_, std::max(1.0, kFadeShare * height_), fade_y_);
    }
    {
        std::lock_guard lock(mutex_);
        next_row_ = 0;
        ++generation_;
    }
    start_.notify_all();
    // The caller computes rows too, then waits for the threads still at theirs.
    for (;;) {
        int first;
        {
            std::lock_guard lock(mutex_);
            first = next_row_;
            next_row_ += kRowsPerTake;
        }
        if (first >= height_) break;
        Rows(first, std::min(first + kRowsPerTake, height_));
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
}

void FrameMaker::Work() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        ++busy_;
        while (next_row_ < height_) {
            const int first = next_row_;
            next_row_ += kRowsPerTake;
            lock.unlock();
            Rows(first, std::min(first + kRowsPerTake, height_));
            lock.lock();
        }
        if (--busy_ == 0) done_.notify_all();
    }
}

void FrameMaker::Rows(int first, int last) {
    if (!yuv_) {
        RgbRows(first, last, out_ + static_cast<std::size_t>(first) * width_ * 3);
        return;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(last - first) * width_ * 3);
    RgbRows(first, last, rgb.data());
    RgbRowsToYuv420(rgb.data(), width_, height_, first, last, out_);
}

namespace {

// The mean of the pixels of `img` under the taps.
template <typename Tap>
inline void Sample(const RgbImage& img, const Tap& tx, const Tap& ty, float out[3]) {
    const int nx = tx.count, ny = ty.count;
    out[0] = out[1] = out[2] = 0;
    for (int y = 0; y < ny; ++y) {
        const std::uint8_t* row =
            img.rgb.data() + (static_cast<std::size_t>(ty.first + y) * img.width + tx.first) * 3;
        float r = 0, g = 0, b = 0;
        for (int x = 0; x < nx; ++x) {
            r += tx.weight[x] * row[3 * x];
            g += tx.weight[x] * row[3 * x + 1];
            b += tx.weight[x] * row[3 * x + 2];
        }
        out[0] += ty.weight[y] * r;
        out[1] += ty.weight[y] * g;
        out[2] += ty.weight[y] * b;
    }
}

// Rounds half away from zero, as lround does, at a fraction of its cost: v + 0.5 is exact in
// double (a float below 2^24 plus a half), so its truncation is lround's result for every
// v >= 0, and below 0 the clamp gives 0 either way.
inline std::uint8_t Byte(float v) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(double{v} + 0.5), 0, 255));
}

}  // namespace

void FrameMaker::RgbRows(int first, int last, std::uint8_t* rgb) const {
    const float s = static_cast<float>(s_);
    for (int j = first; j < last; ++j) {
        std::uint8_t* out = rgb + static_cast<std::size_t>(j - first) * width_ * 3;
        for (int i = 0; i < width_; ++i) {
            float c[3];
            Sample(*a_, ax_[static_cast<std::size_t>(i)], ay_[static_cast<std::size_t>(j)], c);
            // The border's fade gives way as s nears 1, where the frame is the deeper
            // keyframe's alone.
            const float fade =
                b_ ? fade_x_[static_cast<std::size_t>(i)] * fade_y_[static_cast<std::size_t>(j)]
                   : 0.0f;
            const float w = b_ ? s * (fade + (1 - fade) * s) : 0.0f;
            if (w > 0) {
                float d[3];
                Sample(*b_, bx_[static_cast<std::size_t>(i)], by_[static_cast<std::size_t>(j)], d);
                for (int ch = 0; ch < 3; ++ch) c[ch] += w * (d[ch] - c[ch]);
            }
            out[3 * i] = Byte(c[0]);
            out[3 * i + 1] = Byte(c[1]);
            out[3 * i + 2] = Byte(c[2]);
        }
    }
}

}  // namespace orvane
