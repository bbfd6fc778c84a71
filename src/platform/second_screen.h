// SPDX-License-Identifier: MIT
// The window's and the page's second screen: a screen of any size, in true colour, with its own
// keys and the mouse, which the program never sees. A backend opens it for a key the program
// never sees (F12) by calling the SecondScreen it was handed (Platform::SetSecondScreen); the
// second screen runs until it is left and returns, and the backend goes on with the program as
// if the key had never been pressed.
//
// The backend delivers input as ViewEvents and shows the pixels it is given; it knows nothing
// of what the second screen shows. The second screen knows no backend.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The keys of the second screen: a printable character as its ASCII code, control characters
// as theirs (Backspace 8, Escape 27, Return 13, Ctrl+C 3, Ctrl+V 22), the others from here.
enum ViewKeyCode : int {
    kViewKeyUp = 0x100,
    kViewKeyDown,
    kViewKeyLeft,
    kViewKeyRight,
    kViewKeyPageUp,
    kViewKeyPageDown,
    kViewKeyHome,
    kViewKeyEnd,
    kViewKeyF12,
    kViewKeyShiftBackspace,
};

struct ViewEvent {
    enum class Kind {
        Key,          // key pressed (held keys repeat): `key`
        KeyUp,        // key released: `key` (the keys held to show something: J, O)
        WheelUp,      // one notch away from the user, at (x, y)
        WheelDown,    // one notch towards the user, at (x, y)
        Press,        // left button pressed at (x, y)
        Move,         // the pointer moved to (x, y), a button held or not
        Release,      // left button released at (x, y)
        DoubleClick,  // left button, twice, at (x, y)
        RightClick,   // right button at (x, y)
        Pinch,        // two fingers: the picture scaled by `scale` about (x, y)
        Resize,       // the screen is now x by y pixels
        Close,        // the window is closing: the program ends
    };
    Kind kind = Kind::Key;
    int key = 0;
    int x = 0, y = 0;  // device pixels from the screen's top left
    double scale = 1;
};

// What a backend offers its second screen while it runs.
class SecondScreenHost {
  public:
    virtual ~SecondScreenHost() = default;
    // The next event without waiting; false when there is none now.
    virtual bool PollEvent(ViewEvent& event) = 0;
    // The next event, waiting for one; false when no more will ever come (a script used up).
    virtual bool WaitEvent(ViewEvent& event) = 0;
    // The screen's size in device pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Shows `width` x `height` pixels of 0xRRGGBB, row by row from the top, as the screen's
    // whole contents; a backend with no display keeps nothing.
    virtual void Present(const std::uint32_t* pixels, int width, int height) = 0;
    // The clipboard's text (empty when there is none) and a text to put there.
    virtual std::string Clipboard() = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    // Where the window's screenshots go, as the user writes it; empty where there is none
    // (a headless run saves in the current folder).
    virtual std::string PicturesFolder() { return {}; }
    // Tells the user something in the backend's own place for it (the window's title).
    virtual void Tell(const std::string& message) { (void)message; }
    // The deep text of the view shown, told whenever it changes (the browser's address).
    virtual void ShowingView(const std::string& text) { (void)text; }
    // Where files are the user's own to keep, not the program's (the browser's downloads):
    // hands the user a PNG named `name` of `width` x `height` pixels of 0xRRGGBB, row by row
    // from the top, with `text` in its text chunk `keyword`. False when this backend has no
    // such place (the program writes its files itself), with the reason in `error`.
    virtual bool OfferPng(const std::uint32_t* pixels, int width, int height,
                          const std::string& name, const std::string& keyword,
                          const std::string& text, std::string& error) {
        (void)pixels, (void)width, (void)height, (void)name, (void)keyword, (void)text;
        error = "no place for it";
        return false;
    }
};

// The second screen itself, handed to a backend by the entry point.
class SecondScreen {
  public:
    virtual ~SecondScreen() = default;
    enum class Left {
        Back,   // F12 or Escape: the program goes on as before
        Ended,  // no more input (the window closed, the script used up): the program ends
    };
    // Runs the second screen until it is left.
    virtual Left Run(SecondScreenHost& host) = 0;
};

}  // namespace orvane
