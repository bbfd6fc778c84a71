// SPDX-License-Identifier: MIT
// The frames between two keyframes. Keyframe k shows the picture at twice the frame's size,
// so a frame at s doublings past it (0 <= s <= 1) is keyframe k scaled about the centre by
// 2^s and shrunk by 2: each frame pixel the average of the keyframe's pixels under it. Where
// keyframe k + 1 (twice as deep, so covering the middle of the frame) reaches, the frame blends
// towards it as s grows, fading in across a narrow border that closes as s nears 1, so that at
// s = 1 the frame is the next keyframe's own and the dive goes on without a jump.
//
// Each frame pixel is computed from the keyframes alone, in one order of operations, whatever
// the number of threads: the same keyframes make the same frames.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "movie/keyframe_files.h"

namespace orvane {

class FrameMaker {
  public:
    // Frames of width x height from keyframes of twice that, on `threads` threads in all
    // (the caller's included; 0: one per processor).
    FrameMaker(int width, int height, int threads);
    ~FrameMaker();
    FrameMaker(const FrameMaker&) = delete;
    FrameMaker& operator=(const FrameMaker&) = delete;

    // The frame s doublings past `a` (null `b`: past the last keyframe, a alone) into `rgb`
    // (width x height x 3 bytes).
    void Make(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* rgb);
    // The same frame as yuv420p (Yuv420Bytes), converted on the threads that make it.
    void MakeYuv(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* yuv);

  private:
    struct Tap {
        int first = 0, count = 0;
        float weight[6] = {};
    };
    // The pixels of a keyframe line under each of `n` frame pixels, `scale` keyframe pixels
    // to one frame pixel, about the middle of a keyframe line of 2n pixels; false for a frame
    // pixel that reaches past the keyframe.
    static void Taps(int n, double scale, std::vector<Tap>& taps, std::vector<bool>& inside);
    void Start(const RgbImage& a, const RgbImage* b, double s, std::uint8_t* out, bool yuv);
    void Rows(int first, int last);
    // Rows [first, last) into `rgb`, which holds them from `first` on.
    void RgbRows(int first, int last, std::uint8_t* rgb) const;
    void Work();

    int width_, height_;
    // The current frame's inputs.
    const RgbImage* a_ = nullptr;
    const RgbImage* b_ = nullptr;
    double s_ = 0;
    std::uint8_t* out_ = nullptr;
    bool yuv_ = false;
    std::vector<Tap> ax_, ay_, bx_, by_;
    std::vector<bool> bx_in_, by_in_;
    std::vector<float> fade_x_, fade_y_;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    std::uint64_t generation_ = 0;
    int next_row_ = 0, busy_ = 0;
    bool quit_ = false;
};

}  // namespace orvane
