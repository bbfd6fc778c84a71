// SPDX-License-Identifier: MIT
#include "movie/keyframe_reader.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace orvane {

KeyframeReader::KeyframeReader(std::string folder, int width, int height, int last)
    : folder_(std::move(folder)), width_(width), height_(height), last_(last) {}

KeyframeReader::~KeyframeReader() {
    for (Slot& s : slots_)
        if (s.reading.valid()) s.reading.wait();
}

KeyframeReader::Slot* KeyframeReader::Find(int k) {
    for (Slot& s : slots_)
        if (s.index == k) return &s;
    return nullptr;
}

void KeyframeReader::Start(Slot& slot, int k) {
    if (slot.reading.valid()) slot.reading.wait();
    slot.index = k;
    slot.error.clear();
    const std::string path = KeyframePath(folder_, k);
    const auto read = [this, &slot, path] {
        try {
            return ReadKeyframe(path, width_, height_, slot.image, slot.error);
        } catch (const std::bad_alloc&) {
            slot.error = "not enough memory to read " + path;
            return false;
        }
    };
    try {
        slot.reading = std::async(std::launch::async, read);
    } catch (const std::system_error&) {
        // No thread to be had: read it here.
        slot.reading = std::async(std::launch::deferred, read);
    }
}

const RgbImage* KeyframeReader::Get(int k, std::string& error) {
    Slot* slot = Find(k);
    if (!slot) {
        // The slot of the lowest keyframe, or of none.
        slot = &slots_[0];
        for (Slot& s : slots_)
            if (s.index < slot->index) slot = &s;
        Start(*slot, k);
    }
    if (slot->reading.valid() && !slot->reading.get()) {
        error = slot->error;
        slot->index = -1;
        return nullptr;
    }
    // Ahead: k + 1 and k + 2 into slots no longer needed (below k - 1: the caller may still
    // hold k - 1 while it asks for k).
    for (int ahead = k + 1; ahead <= std::min(k + 2, last_); ++ahead) {
        if (Find(ahead)) continue;
        for (Slot& s : slots_) {
            if (s.index < 0 || s.index < k - 1) {
                Start(s, ahead);
                break;
            }
        }
    }
    return &slot->image;
}

}  // namespace orvane
