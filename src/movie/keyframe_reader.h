// SPDX-License-Identifier: MIT
// The keyframes as the frames need them, in order, each read while the frames before it are
// made: with keyframes k and k + 1 in use, k + 2 is read on a thread of its own, so that the
// frames do not wait a keyframe's decoding at every doubling.
#pragma once

#include <array>
#include <future>
#include <string>

#include "movie/keyframe_files.h"

namespace orvane {

class KeyframeReader {
  public:
    // Keyframes 0 .. last of `folder`, width x height each.
    KeyframeReader(std::string folder, int width, int height, int last);
    ~KeyframeReader();  // waits for a read under way
    KeyframeReader(const KeyframeReader&) = delete;
    KeyframeReader& operator=(const KeyframeReader&) = delete;

    // Keyframe k, valid until a call for a k two or more above it; null with one line in
    // `error` when it cannot be read. k never goes down from one call to the next.
    const RgbImage* Get(int k, std::string& error);

  private:
    struct Slot {
        int index = -1;
        RgbImage image;
        std::string error;
        std::future<bool> reading;
    };
    Slot* Find(int k);
    void Start(Slot& slot, int k);

    std::string folder_;
    int width_, height_, last_;
    std::array<Slot, 3> slots_;
};

}  // namespace orvane
