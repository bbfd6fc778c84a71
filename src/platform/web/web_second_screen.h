// SPDX-License-Identifier: MIT
// The page's second screen (platform/second_screen.h): while it runs, a canvas of its own takes
// the program's canvas's place in the page, as large as the room the page gives the screen, at
// device pixels (web/orvane-view.js makes it and sizes it). Its keys come from that canvas's
// keyboard events; its mouse, wheel and fingers from the page's script, which turns them into
// the second screen's events (a pinch, a pan, a double tap) and hands them over here.
//
// The events are handed over on the page's thread and taken on the program's, which in the
// threaded build is a worker that waits for them on a condition variable; the one-thread build
// gives the page its turn while it waits (Asyncify) and, while a picture is calculated, at
// most once a display frame from PollEvent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/second_screen.h"

namespace orvane {

class WebSecondScreenHost final : public SecondScreenHost {
  public:
    // Shows the second screen's canvas in the program's place; the destructor gives the place
    // back.
    WebSecondScreenHost();
    ~WebSecondScreenHost() override;
    WebSecondScreenHost(const WebSecondScreenHost&) = delete;
    WebSecondScreenHost& operator=(const WebSecondScreenHost&) = delete;

    bool PollEvent(ViewEvent& event) override;
    bool WaitEvent(ViewEvent& event) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Present(const std::uint32_t* pixels, int width, int height) override;
    std::string Clipboard() override;
    void SetClipboard(const std::string& text) override;
    void Tell(const std::string& message) override;
    void ShowingView(const std::string& text) override;
    // A download of the page's.
    bool OfferPng(const std::uint32_t* pixels, int width, int height, const std::string& name,
                  const std::string& keyword, const std::string& text, std::string& error) override;

    // The page's thread: an event of the canvas, and the text of a paste (Ctrl+V) there.
    void Deliver(const ViewEvent& event);
    void Paste(std::string text);

  private:
    bool Take(ViewEvent& event);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<ViewEvent> events_;
    std::string pasted_;
    unsigned delivered_ = 0;  // events handed over, under the lock
    // The program's side: the size as the last Resize taken says, and the events taken.
    int width_ = 1, height_ = 1;
    unsigned taken_ = 0;
    double next_yield_ = 0;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace orvane
