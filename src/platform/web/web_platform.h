// SPDX-License-Identifier: MIT
// The browser backend: the program in a web page. The screen is shown in a 640 x 480 canvas,
// keys come from the page's keyboard events, the console is a few lines beside the canvas, the
// bell a short Web Audio beep, and the drives live in the browser's storage, shared by the tabs
// of the site one file at a time (web_storage.h): a file renamed into place, which is how the
// program finishes every file it writes, is stored before it takes the name, and a look at a
// drive folder sees what every tab stored. The fixed files' locks are the tabs' Web Locks. There
// is no command shell.
//
// The one-thread build runs the program on the browser's main thread and gives it back while it
// waits: ReadKey sleeps until a key event wakes it, and KeyPending, called after every sample of
// a calculation, looks at the clock only every so many calls (GrantQuietPolls) and yields to the
// browser, after showing the screen, at most once per display frame. Keys typed meanwhile are
// queued by the event handler and are seen at the next yield, so a key stops a calculation after
// the sample in which it was seen, as everywhere.
//
// F12 in the canvas opens the second screen (web_second_screen.h) where the program next looks
// for a key, waiting or calculating, and the program goes on as if the key had never been
// pressed once it is left; with one handed over as the first, it opens as the screen is set up.
//
// The threaded build runs the program on a worker of its own (web_page_threads.cpp): the key
// handler still runs on the page's thread and queues the codes under a lock, ReadKey waits for
// them on a condition variable, KeyPending sees them at its next look at the clock, and the
// screen is handed to the page's thread to draw.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace orvane {

class WebPlatform final : public Platform {
  public:
    WebPlatform();
    ~WebPlatform() override;

    bool SetVideoMode(VideoMode mode) override;
    void ConsoleWrite(std::string_view text) override;
    void ErrorWrite(std::string_view text) override;
    // The browser's developer console: the page's console lines are the program's own.
    void DiagnosticWrite(std::string_view line) override;
    void Bell() override;
    void ConsoleWaitKey() override;
    int RunShell(std::string& error) override;
    LocalTime Now() override;
    void ShowingPicture(std::string_view text) override;
    [[noreturn]] void ExitProgram(int code) override;

    struct State;  // everything the backend holds; defined with the code

  private:
    bool PollKey() override;
    int TakeKey() override;
    void Present(bool force);
    // Runs the second screen when F12 asked for it (or `first` was handed over); true when it ran.
    bool ServeSecondScreen();

    std::unique_ptr<State> state_;
};

}  // namespace orvane
