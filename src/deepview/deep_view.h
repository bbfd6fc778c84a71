// SPDX-License-Identifier: MIT
// The deep view: the second screen of the window and the page (platform/second_screen.h). It
// shows a deep picture filling the screen at device pixels, with a line of information over it
// (zoom, iterations, the phase and its progress, the time of the last picture), calculated
// coarse first and then in full; any input stops the calculation at once, and the next view
// starts. The mouse and the keys move the view (KeyHelp lists them); the views shown are kept to
// go back and forward through.
//
// It knows nothing of the program beside it: it is told where to look (Open), and left with F12
// or Escape. It keeps its place, history and last picture between visits.
//
// Where there are threads, the picture is calculated on a thread of its own while the view's
// thread watches the events; where there are none (the one-thread page), it is calculated on
// the view's thread, which looks at the events each time the engine polls (ViewProgress::poll).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/colouring.h"
#include "deepview/view_engine.h"
#include "deepview/view_history.h"
#include "deepview/view_place.h"
#include "platform/platform.h"
#include "platform/second_screen.h"

namespace orvane {

class DeepView final : public SecondScreen {
  public:
    // The coarse picture calculates one pixel in kCoarseStep x kCoarseStep, or in a larger
    // block (up to kCoarsestStep) where the last full picture says that a picture of so many
    // pixels would take more than kCoarseSeconds: the coarse picture is to come within a frame.
    static constexpr int kCoarseStep = 8;
    static constexpr int kCoarsestStep = 64;
    static constexpr double kCoarseSeconds = 0.008;
    // Between the two, while the full picture would wait for its reference longer than such a
    // picture takes, one of a pixel in kMiddleStep x kMiddleStep.
    static constexpr int kMiddleStep = 2;

    // How a picture is calculated beside the events: on a thread of its own, or on the thread
    // that runs the view, in the slices between the engine's polls.
    enum class Calculation { OwnThread, Slices };

    DeepView(Platform& platform, std::unique_ptr<ViewEngine> engine,
             Calculation calculation = Calculation::OwnThread);
    ~DeepView() override;

    // The view to show when it is next run (kept in the history).
    void Open(const ViewPlace& place);
    Left Run(SecondScreenHost& host) override;

    // What it shows: its place, and the counts and size of its last full picture (none before
    // the first one was finished).
    const ViewPlace& place() const { return place_; }
    bool has_picture() const { return Holds(place_); }
    // The place of the picture shown, coarse or full.
    const ViewPlace& picture_place() const { return counts_place_; }
    // What the information line says after the place until the next view ("deep text copied").
    const std::string& message() const { return message_; }
    const std::vector<std::uint32_t>& counts() const { return data_.n; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The picture's PNG (the colours it shows, its deep text in a text chunk).
    bool WritePng(const std::string& path, std::string& error);

    // The keys and the mouse, as H shows them.
    static const std::vector<std::string>& KeyHelp();

  private:
    // What an event did to the view.
    enum class Outcome { Nothing, Redraw, NewView, Leave };
    Outcome Handle(const ViewEvent& event, SecondScreenHost& host);
    Outcome Go(const ViewPlace& next);
    Outcome HandleKey(int key, SecondScreenHost& host);
    // Calculates the picture of place_, showing each phase; false when an event came first (it
    // is then in `event`).
    bool Calculate(SecondScreenHost& host, ViewEvent& event);
    bool CalculateInSlices(SecondScreenHost& host, ViewEvent& event);
    // Each phase's step (coarse, middle, full), with its buffer in next_ made ready for it.
    std::array<int, 3> PreparePhases(int width, int height, bool distance);
    // Whether the middle picture is worth its time: the full picture's reference would keep it
    // waiting longer, at `per_pixel` seconds a pixel.
    bool WantsMiddle(double per_pixel) const;
    // A phase's picture of `place` (one pixel in step x step), whole: shown from now on; `data`
    // takes the buffer given up.
    void TakePicture(ViewData& data, int step, const ViewPlace& place, bool full,
                     std::chrono::steady_clock::time_point start);
    // The message of a picture refused its memory.
    void SayNoMemory(int width, int height);
    void Show(SecondScreenHost& host, const std::string& phase = {});
    std::vector<std::string> InfoLines(const std::string& phase) const;
    long AutomaticIterations() const;
    void SaveImage(SecondScreenHost& host);

    Platform& platform_;
    std::unique_ptr<ViewEngine> engine_;
    Calculation calculation_;
    ViewPlace place_;
    ViewHistory history_;
    int width_ = 0, height_ = 0;
    // The last picture calculated, for width_ x height_: one pixel in data_step_ x data_step_
    // (1 in full), CoarseSide(width_, data_step_) a row.
    ViewData data_;
    int data_step_ = 1;
    int data_width_ = 0, data_height_ = 0;  // the screen's size it was made for
    ViewPlace counts_place_;                // its place
    bool counts_full_ = false;              // calculated in full, not coarse
    // The buffers the next pictures are calculated into (coarse, middle, full), kept from one
    // to the next.
    ViewData next_[3];
    // Its colours (0xRRGGBB, a pixel each of data_) in the colouring colours_for_ names.
    std::vector<std::uint32_t> colours_;
    std::string colours_for_;
    // Whether data_ is a picture for the screen's size.
    bool HasData() const;
    // Whether the last picture is the full picture of `place` (its colouring aside) at the
    // screen's size, with the data its colouring needs.
    bool Holds(const ViewPlace& place) const;
    // The colours of the last picture in place_'s colouring, made when either changed.
    const std::vector<std::uint32_t>& Colours();
    std::vector<std::uint32_t> frame_;  // what is shown
    bool help_ = false;
    std::string message_;  // said on the information line until the next view
    double last_seconds_ = -1;
    // The engine's time for each pixel of the last full picture (wall clock, every thread).
    double seconds_per_pixel_ = 0;
    int CoarseStepFor(int width, int height) const;
    // A drag under way: where it began and where the pointer is.
    bool pressed_ = false;
    int press_x_ = 0, press_y_ = 0, drag_x_ = 0, drag_y_ = 0;
    // Where the pointer was last seen, and whether J (the Julia set) and O (the orbit) are held;
    // what they showed last, for the same point of the same view.
    int pointer_x_ = 0, pointer_y_ = 0;
    bool julia_ = false, orbit_ = false;
    std::string insets_for_;
    std::vector<std::uint32_t> julia_picture_;
    std::vector<std::pair<double, double>> orbit_points_;
    void DrawInsets();
    // Events that change only what is drawn over the picture: a calculation goes on past them.
    bool PassesThrough(const ViewEvent& event) const;
};

}  // namespace orvane
