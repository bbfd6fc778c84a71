// SPDX-License-Identifier: MIT
// What the deep view's keys and mouse do: each event moves the view (a new place, kept in the
// history), changes what is drawn over it, or leaves.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "colour/colour_options.h"
#include "deepview/deep_view.h"
#include "deepview/minibrot.h"

namespace orvane {

// Turns one input event into a change of the view and tells the caller what to do about it:
// nothing, draw again, start a new view, or leave. Handle deals with the pointer and window events
// itself and passes a key press to HandleKey. A move to another place is worked out as a new
// ViewPlace and given to Go, which puts it in the history and clears the message; back, forward
// and a resize return NewView without Go. PassesThrough picks out the events that need not stop a
// running calculation.
const std::vector<std::string>& DeepView::KeyHelp() {
    static const std::vector<std::string> help = {
        "Wheel           zoom by 2 about the pointer",
        "Drag            pan",
        "Double-click    zoom in by 4 about the point",
        "Right-click     zoom out by 4 about the point",
        "Arrows          pan",
        "+ / -           zoom by 2 about the centre",
        "Page Up / Down  double or halve the iterations",
        "I               automatic iterations",
        "C / P           next colouring / next palette",
        "Backspace       back (Shift+Backspace forward)",
        "S               save a PNG of the view",
        "N               zoom to the nearest minibrot",
        "J / O (held)    the Julia set / the orbit of the point under the pointer",
        "Ctrl+C / Ctrl+V copy the deep text / open a pasted one",
        "H               these keys",
        "F12 or Escape   back to the explorer",
    };
    return help;
}

bool DeepView::PassesThrough(const ViewEvent& event) const {
    switch (event.kind) {
        case ViewEvent::Kind::Move:
            // Once the button is down a move belongs to a drag, so it does interrupt the
            // calculation.
            return !pressed_;
        case ViewEvent::Kind::KeyUp:
            return true;
        case ViewEvent::Kind::Key:
            // The range test comes before the cast: a larger key code cut down to a char could
            // otherwise match one of these letters.
            return event.key < 128 &&
                   std::string_view("jJoOhHcCpP").find(static_cast<char>(event.key)) !=
                       std::string_view::npos;
        default:
            return false;
    }
}

// The way to a new place for everything but back and forward. An equal place returns before the
// history is touched, so a key already at its limit adds no entry. Since the message is cleared
// here, a caller with something to say must set message_ after the call.
DeepView::Outcome DeepView::Go(const ViewPlace& next) {
    if (next == place_) return Outcome::Nothing;
    history_.Show(next);
    place_ = next;
    message_.clear();
    return Outcome::NewView;
}

DeepView::Outcome DeepView::Handle(const ViewEvent& event, SecondScreenHost& host) {
    using K = ViewEvent::Kind;
    // Half open: at a width of 1920, x from 0 to 1919 is on the screen and 1920 is not.
    const bool on_screen = event.x >= 0 && event.x < width_ && event.y >= 0 && event.y < height_;
    switch (event.kind) {
        case K::Key:
            return HandleKey(event.key, host);
        case K::WheelUp:
        case K::WheelDown:
            if (!on_screen) return Outcome::Nothing;  // a pointer beyond the edge zooms nothing
            // The last argument is a power of two: 1 doubles the zoom and -1 halves it, while the
            // clicks below pass 2 and -2 for a factor of 4.
            return Go(ZoomedAbout(place_, width_, height_, event.x, event.y,
                                  event.kind == K::WheelUp ? 1 : -1));
        case K::DoubleClick:
            // Ends the drag that a preceding press began, even off the screen; the release that
            // follows then finds pressed_ false and does not pan.
            pressed_ = false;
            if (!on_screen) return Outcome::Nothing;
            return Go(ZoomedAbout(place_, width_, height_, event.x, event.y, 2));
        case K::RightClick:
            if (!on_screen) return Outcome::Nothing;
            return Go(ZoomedAbout(place_, width_, height_, event.x, event.y, -2));
        case K::Pinch:
            if (!on_screen) return Outcome::Nothing;
            return Go(ZoomedByScale(place_, width_, height_, event.x, event.y, event.scale));
        case K::Press:
            pointer_x_ = event.x;
            pointer_y_ = event.y;
            pressed_ = true;
            // Both ends of the drag start at the same point, so its offset is zero until the
            // pointer moves.
            press_x_ = drag_x_ = event.x;
            press_y_ = drag_y_ = event.y;
            return Outcome::Nothing;
        case K::Move:
            pointer_x_ = event.x;
            pointer_y_ = event.y;
            // With no drag, a move matters only while J or O is held, because their insets follow
            // the pointer.
            if (!pressed_) return julia_ || orbit_ ? Outcome::Redraw : Outcome::Nothing;
            drag_x_ = event.x;
            drag_y_ = event.y;
            return Outcome::Redraw;
        case K::Release: {
            if (!pressed_) return Outcome::Nothing;
            pressed_ = false;
            // The pan is taken from press to release in one step, so a whole drag makes one
            // history entry. Pressed at (100, 50) and released at (130, 40), it pans by (30, -10).
            const int dx = event.x - press_x_, dy = event.y - press_y_;
            if (dx == 0 && dy == 0) return Outcome::Redraw;
            return Go(Panned(place_, width_, height_, dx, dy));
        }
        case K::Resize:
            // The place is unchanged, so Go would answer Nothing; NewView is returned directly to
            // have the picture made for the new size.
            return Outcome::NewView;
        case K::KeyUp:
            // Both cases are tested because Shift may change between the press and the release,
            // which would leave the inset on.
            if (event.key == 'j' || event.key == 'J') julia_ = false;
            if (event.key == 'o' || event.key == 'O') orbit_ = false;
            return Outcome::Redraw;
        case K::Close:
            break;
    }
    return Outcome::Nothing;
}

long DeepView::AutomaticIterations() const {
    // Twice the highest count of a pixel that escaped, so that the slowest of them are well
    // inside the range; twice the iterations when none escaped.
    long highest = -1;
    // A count below the iterations the picture was made with means the pixel escaped. If the
    // highest such count is 300 of 1000, the result is 600, then held within the limits. Starting
    // from -1 tells "none escaped" from an escape at count 0.
    for (std::uint32_t c : data_.n) {
        if (static_cast<long>(c) < counts_place_.iter)
            highest = std::max(highest, static_cast<long>(c));
    }
    const long wanted = highest < 0 ? place_.iter * 2 : 2 * highest;
    return std::clamp(wanted, ViewPlace::kMinIter, ViewPlace::kMaxIter);
}

DeepView::Outcome DeepView::HandleKey(int key, SecondScreenHost& host) {
    ViewPlace next = place_;
    // An arrow pans an eighth of the screen, 240 pixels at a width of 1920, and at least one pixel
    // on a very small screen.
    const int pan_x = std::max(1, width_ / 8), pan_y = std::max(1, height_ / 8);
    switch (key) {
        case kViewKeyF12:
        case 27:
            return Outcome::Leave;
        case '+':
        case '=':
            next.zoom = place_.zoom.TimesPowerOfTwo(1);
            return Go(next);
        case '-':
            next.zoom = place_.zoom.TimesPowerOfTwo(-1);
            return Go(next);
        case kViewKeyLeft:
            // The signs are those of a drag: Left moves the picture to the right, as dragging it
            // that way would.
            return Go(Panned(place_, width_, height_, pan_x, 0));
        case kViewKeyRight:
            return Go(Panned(place_, width_, height_, -pan_x, 0));
        case kViewKeyUp:
            return Go(Panned(place_, width_, height_, 0, pan_y));
        case kViewKeyDown:
            return Go(Panned(place_, width_, height_, 0, -pan_y));
        case kViewKeyPageUp:
            next.iter = std::min(place_.iter * 2, ViewPlace::kMaxIter);
            return Go(next);
        case kViewKeyPageDown:
            next.iter = std::max(place_.iter / 2, ViewPlace::kMinIter);
            return Go(next);
        case 'i':
        case 'I':
            // The counts are of use only if they belong to the full picture of the present place.
            if (!has_picture()) return Outcome::Nothing;
            next.iter = AutomaticIterations();
            return Go(next);
        case 'c':
        case 'C': {
            // screen, smooth, histogram, distance, and round again.
            Colouring c = ColouringOf(place_);
            // Relies on the modes being numbered 0 to 3: after 3, (3 + 1) % 4 gives 0 again.
            c.mode = static_cast<ColourMode>((static_cast<int>(c.mode) + 1) % 4);
            next.extra = WithColouring(place_.extra, c);
            const Outcome outcome = Go(next);
            message_ = std::string("colouring ") + ColourModeName(c.mode);
            return outcome;
        }
        case 'p':
        case 'P': {
            // The built-in palettes in turn, then none (the screen's colours for its rule).
            Colouring c = ColouringOf(place_);
            const std::vector<std::string_view>& names = BuiltinPaletteNames();
            auto at = std::find(names.begin(), names.end(), c.palette_value);
            std::string error;
            // No palette, or one that is not built in, is not found in the list, so the round
            // starts at the first name.
            if (at == names.end()) {
                ApplyColouringOption(c, "palette", std::string(names.front()), error);
            } else if (at + 1 == names.end()) {
                // After the last name the value is emptied and the default palette put back, so
                // the next press is not found and starts again at the first. Three names make a
                // round of four stops.
                c.palette_value.clear();
                c.palette = *BuiltinPalette(Colouring::kDefaultPalette);
            } else {
                ApplyColouringOption(c, "palette", std::string(*(at + 1)), error);
            }
            next.extra = WithColouring(place_.extra, c);
            const Outcome outcome = Go(next);
            message_ =
                "palette " + (c.palette_value.empty() ? std::string("none") : c.palette_value);
            return outcome;
        }
        case 8:
            if (std::optional<ViewPlace> back = history_.Back()) {
                // Set directly, not through Go, which would enter the step back as a new view in
                // the history.
                place_ = *back;
                return Outcome::NewView;
            }
            return Outcome::Nothing;
        case kViewKeyShiftBackspace:
            if (std::optional<ViewPlace> forward = history_.Forward()) {
                place_ = *forward;
                return Outcome::NewView;
            }
            return Outcome::Nothing;
        case 's':
        case 'S':
            SaveImage(host);
            return Outcome::Redraw;
        case 3:
            host.SetClipboard(place_.Text());
            message_ = "deep text copied";
            return Outcome::Redraw;
        case 22: {
            std::string error;
            // Text that does not parse leaves the place and the history as they were and only sets
            // the message.
            if (std::optional<ViewPlace> pasted = ViewPlace::Parse(host.Clipboard(), error)) {
                return Go(*pasted);
            }
            message_ = "not a deep text: " + error;
            return Outcome::Redraw;
        }
        case 'h':
        case 'H':
            help_ = !help_;
            return Outcome::Redraw;
        case 'j':
        case 'J':
            julia_ = true;
            return Outcome::Redraw;
        case 'o':
        case 'O':
            orbit_ = true;
            return Outcome::Redraw;
        case 'n':
        case 'N': {
            const std::atomic<bool> never{false};
            if (std::optional<Minibrot> found = NearestMinibrot(place_, width_, height_, never)) {
                const Outcome outcome = Go(found->place);
                message_ = "minibrot of period " + std::to_string(found->period);
                // When the minibrot found is the present place, Go answers Nothing, but the new
                // message still has to be drawn.
                return outcome == Outcome::Nothing ? Outcome::Redraw : outcome;
            }
            message_ = "no minibrot within " + std::to_string(place_.iter) + " iterations";
            return Outcome::Redraw;
        }
        default:
            return Outcome::Nothing;
    }
}

}  // namespace orvane
