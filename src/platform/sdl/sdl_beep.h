// SPDX-License-Identifier: MIT
// The bell as a sound: a short beep through SDL audio when an audio device can be opened. Without
// one the beep is skipped silently (the bell character on the terminal still sounds). Never
// waits for the sound to play.
#pragma once

#include <SDL.h>

#include <vector>

namespace orvane {

class Beeper {
  public:
    Beeper() = default;
    ~Beeper();
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    // Opens the audio device once; later calls do nothing. Quiet when there is none.
    void Open();
    // Queues one beep unless one is still playing.
    void Beep();
    // Pauses the device once the queued sound has played, so an idle program keeps no audio
    // stream running. Cheap; called from the event pump.
    void Idle();
    bool available() const { return device_ != 0; }

  private:
    bool tried_ = false;
    bool audio_initialised_ = false;
    bool playing_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::vector<Sint16> beep_;
};

}  // namespace orvane
