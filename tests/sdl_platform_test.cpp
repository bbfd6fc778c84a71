// SPDX-License-Identifier: MIT
// The window backend in-process, on a private X server: real key events from xdotool arrive as
// the program's key codes, the window shows the screen sharply scaled and keeps it when covered
// or resized, closing it ends the program, and the video mode can be left and set again.
#include "platform/sdl/sdl_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/palette.h"
#include "platform/sdl/sdl_beep.h"
#include "platform/sdl/sdl_keys.h"
#include "support/x_display.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class SdlPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The window keeps its size in window.conf: a test's own, not the user's.
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        ASSERT_TRUE(platform_.SetVideoMode(VideoMode::Graphics640x480x16));
        window_ = FindWindow(xvfb_.display(), "Orvane");
        ASSERT_NE(window_, 0u);
        ASSERT_EQ(
            Xdotool(xvfb_.display(), {"windowfocus", "--sync", std::to_string(window_)}).exit_code,
            0);
    }

    // Lets the backend fetch events and present for a while, as a running calculation does.
    void Poll(std::chrono::milliseconds how_long) {
        const auto end = std::chrono::steady_clock::now() + how_long;
        while (std::chrono::steady_clock::now() < end) {
            platform_.KeyPending();
            std::this_thread::sleep_for(100us);
        }
    }

    // Waits (polling) until a key is pending; false after `timeout`.
    bool WaitForKey(std::chrono::milliseconds timeout = kPatience) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (platform_.KeyPending()) return true;
            std::this_thread::sleep_for(100us);
        }
        return false;
    }

    std::vector<std::uint32_t> ScreenRgb() {
        std::vector<std::uint32_t> rgb(Screen::kWidth * Screen::kHeight);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = kVgaPalette[platform_.screen().pixels()[i]];
        return rgb;
    }

    void DrawSomething() {
        Screen& s = platform_.screen();
        s.ClearWholeScreen();
        for (int c = 0; c < 16; ++c) {
            s.SetColor(c);
            s.MoveTo(200 + c * 20, 10);
            s.LineTo(210 + c * 20, 470);
        }
        s.SetTextColor(14);
        s.SetTextPosition(3, 3);
        s.OutText("Orvane");
    }

    // Lets the backend present, as a calculation would, until the window shows `picture`.
    void ExpectWindowShows(const std::vector<std::uint32_t>& picture) {
        XConnection x(xvfb_.display());
        std::string difference;
        WaitUntil([&] {
            Poll(20ms);
            std::optional<Capture> capture = x.CaptureWindow(window_);
            difference = capture ? CompareScaled(*capture, picture) : "not on the screen";
            return difference.empty();
        });
        EXPECT_EQ(difference, "");
    }

    XvfbServer xvfb_;
    TempDir config_;
    SdlPlatform platform_;
    unsigned long window_ = 0;
};

TEST_F(SdlPlatformTest, KeysArriveAsTheProgramsCodes) {
    struct Case {
        std::vector<std::string> keys;  // xdotool key names
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{"a", "z", "shift+q", "1", "space", "comma", "slash", "less"},
         {'a', 'z', 'Q', '1', ' ', ',', '/', '<'}},
        {{"Return", "KP_Enter", "BackSpace", "Escape", "Tab"}, {13, 13, 8, 27, 9}},
        {{"Up", "Down", "Left", "Right"}, {224, 72, 224, 80, 224, 75, 224, 77}},
        {{"Home", "End", "Prior", "Next", "Insert", "Delete"},
         {224, 71, 224, 79, 224, 73, 224, 81, 224, 82, 224, 83}},
        {{"F1", "F2", "F9", "F10"}, {0, 59, 0, 60, 0, 67, 0, 68}},
        // Keys that give the program nothing.
        {{"shift", "ctrl", "F12"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"key", "--delay", "20"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        ASSERT_EQ(Xdotool(xvfb_.display(), args).exit_code, 0);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.codes.size() && WaitForKey(); ++i)
            got.push_back(platform_.ReadKey());
        // A typed character is one code, not one for the key and one for its text.
        Poll(150ms);
        EXPECT_FALSE(platform_.KeyPending()) << c.keys.front();
        EXPECT_EQ(got, c.codes) << c.keys.front();
        while (platform_.KeyPending()) platform_.ReadKey();
    }
}

TEST_F(SdlPlatformTest, HeldCursorKeyRepeats) {
    ASSERT_EQ(Xdotool(xvfb_.display(), {"keydown", "Right"}).exit_code, 0);
    Poll(1500ms);
    ASSERT_EQ(Xdotool(xvfb_.display(), {"keyup", "Right"}).exit_code, 0);
    int presses = 0;
    while (WaitForKey(300ms)) {
        ASSERT_EQ(platform_.ReadKey(), 224);
        ASSERT_EQ(platform_.ReadKey(), 77);
        ++presses;
    }
    EXPECT_GT(presses, 3);
}

TEST_F(SdlPlatformTest, WindowShowsTheScreenSharplyScaled) {
    XConnection x(xvfb_.display());
    EXPECT_EQ(x.WindowTitle(window_), "Orvane");
    DrawSomething();
    ExpectWindowShows(ScreenRgb());
    auto capture = x.CaptureWindow(window_);
    ASSERT_TRUE(capture);
    // The largest whole-number scale that fits a 1280 x 1024 desktop.
    EXPECT_EQ(capture->width, 1280);
    EXPECT_EQ(capture->height, 960);
}

TEST_F(SdlPlatformTest, CursorIsAnUnderlineInTheTextColour) {
    DrawSomething();
    Screen& s = platform_.screen();
    s.SetTextPosition(5, 10);
    s.SetTextColor(12);
    s.DisplayCursor(true);
    std::vector<std::uint32_t> picture = ScreenRgb();
    for (int y = 4 * 16 + 14; y < 5 * 16; ++y) {
        for (int x = 9 * 8; x < 10 * 8; ++x) picture[y * 640 + x] = kVgaPalette[12];
    }
    ExpectWindowShows(picture);
    s.DisplayCursor(false);
    ExpectWindowShows(ScreenRgb());
}

TEST_F(SdlPlatformTest, PictureSurvivesCoveringAndResizing) {
    DrawSomething();
    ExpectWindowShows(ScreenRgb());
    XConnection x(xvfb_.display());
    const unsigned long cover = x.MapCover(100, 100, 700, 500);
    Poll(100ms);
    x.DestroyWindow(cover);
    ExpectWindowShows(ScreenRgb());
    // Larger: still scale 2, centred in black margins. Smaller than twice: scale 1.
    // The whole window must stay on the screen for captures.
    ASSERT_EQ(Xdotool(xvfb_.display(), {"windowmove", "--sync", std::to_string(window_), "0", "0"})
                  .exit_code,
              0);
    for (auto [w, h] : {std::pair{1200, 1000}, std::pair{900, 700}}) {
        ASSERT_EQ(Xdotool(xvfb_.display(), {"windowsize", "--sync", std::to_string(window_),
                                            std::to_string(w), std::to_string(h)})
                      .exit_code,
                  0);
        ExpectWindowShows(ScreenRgb());
        auto capture = x.CaptureWindow(window_);
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->width, w);
    }
}

TEST_F(SdlPlatformTest, ClosingTheWindowEndsTheProgramWithZero) {
    XConnection x(xvfb_.display());
    x.RequestClose(window_);
    ASSERT_TRUE(WaitForKey());  // a running calculation stops
    try {
        platform_.ReadKey();
        FAIL() << "ReadKey returned after the window was closed";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
}

TEST_F(SdlPlatformTest, PreviousModeClosesTheWindowAndGraphicsBringsItBack) {
    DrawSomething();
    Poll(50ms);
    ASSERT_TRUE(platform_.SetVideoMode(VideoMode::Previous));
    EXPECT_EQ(Xdotool(xvfb_.display(), {"search", "--name", "^Orvane$"}).out, "");
    ASSERT_TRUE(platform_.SetVideoMode(VideoMode::Graphics640x480x16));
    window_ = FindWindow(xvfb_.display(), "Orvane");
    ASSERT_NE(window_, 0u);
    ExpectWindowShows(ScreenRgb());
}

TEST_F(SdlPlatformTest, GraphicsFailsWhenTheDisplayWentAway) {
    ASSERT_TRUE(platform_.SetVideoMode(VideoMode::Previous));
    xvfb_.Stop();
    EXPECT_FALSE(platform_.SetVideoMode(VideoMode::Graphics640x480x16));
    EXPECT_FALSE(platform_.KeyPending());
}

TEST_F(SdlPlatformTest, BellCountsAndNeverWaits) {
    platform_.Bell();
    platform_.Bell();
    EXPECT_EQ(platform_.bells(), 2);
}

// What xdotool cannot easily type: the keypad with Num Lock on and off, and text beyond ASCII.
TEST(SdlKeys, KeypadAndTextTranslation) {
    struct KeyCase {
        SDL_Keycode key;
        Uint16 modifiers;
        std::vector<int> codes;
    };
    for (const KeyCase& c :
         {KeyCase{SDLK_KP_8, KMOD_NONE, {0, 72}}, KeyCase{SDLK_KP_3, KMOD_NONE, {0, 81}},
          KeyCase{SDLK_KP_PERIOD, KMOD_NONE, {0, 83}},
          KeyCase{SDLK_KP_8, KMOD_NUM, {}},  // a digit, typed as text
          KeyCase{SDLK_KP_5, KMOD_NONE, {}}, KeyCase{SDLK_UP, KMOD_NUM, {224, 72}},
          KeyCase{SDLK_a, KMOD_NONE, {}}}) {  // letters come as text
        EXPECT_EQ(TranslateKeyDown(c.key, c.modifiers), c.codes) << c.key;
    }
    struct TextCase {
        const char* utf8;
        std::vector<int> codes;
    };
    for (const TextCase& c : {TextCase{"aZ~ ", {'a', 'Z', '~', ' '}},
                              TextCase{"\u2550\u2554", {205, 201}},  // box drawing
                              TextCase{"\u20ac", {}},                // no code page 437 code
                              TextCase{"\x7f\x01", {}},              // control characters
                              TextCase{"\xff"
                                       "a\xc3",
                                       {'a'}}}) {  // malformed UTF-8
        EXPECT_EQ(TranslateText(c.utf8), c.codes) << c.utf8;
    }
}

TEST(SdlBeeper, SkippedQuietlyWithoutAnAudioDevice) {
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    Beeper beeper;
    beeper.Open();
    EXPECT_FALSE(beeper.available());
    beeper.Beep();
    beeper.Idle();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SdlBeeper, QueuesABeepOnAnAudioDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Beeper beeper;
    beeper.Open();
    ASSERT_TRUE(beeper.available());
    beeper.Beep();
    beeper.Beep();  // still playing: not queued twice
    beeper.Idle();
}

TEST(SdlNoDisplay, GraphicsModeIsNotAvailable) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    TempDir runtime;  // no Wayland socket to fall back on
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    SdlPlatform platform;
    EXPECT_FALSE(platform.SetVideoMode(VideoMode::Graphics640x480x16));
    EXPECT_TRUE(platform.SetVideoMode(VideoMode::Previous));
}

}  // namespace
}  // namespace orvane::test
