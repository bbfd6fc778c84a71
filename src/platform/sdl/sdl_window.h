// The window itself: 640 x 480 logical pixels, scaled by a whole number with sharp pixels,
// showing the screen's colour indices through the VGA palette in one streaming 32-bit texture
// (SDL has no indexed textures). Knows nothing of keys or timing.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace orvane {

class SdlWindow {
  public:
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Starts SDL's video on a real display (X11 or Wayland; an SDL_VIDEODRIVER in the environment
    // overrides the choice) and opens the window, at the size it had when it was last closed, or
    // else at the largest whole-number scale that fits the desktop. False, with nothing held,
    // when no window can be opened.
    bool Open();
    // Closes the window and stops SDL's video, so that a display that goes away meanwhile makes
    // the next Open fail rather than the program.
    void Close();
    bool is_open() const { return window_ != nullptr; }

    // Draws the screen, with the text cursor as an underline in the text colour in its cell
    // (its two lowest pixel rows) when it is shown.
    void Present(const Screen& screen);

    // The whole-number scale the window opens at when nothing else decides.
    static int FittingScale();

  private:
    void Release();

    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;  // the size to reopen at; 0 until first opened
    std::array<std::uint32_t, 16> argb_{};
    // The colour indices the texture holds (the screen with the cursor drawn in), so that a
    // present uploads only the rows that changed; false until the texture was filled once.
    std::vector<std::uint8_t> shown_;
    bool texture_filled_ = false;
};

}  // namespace orvane
