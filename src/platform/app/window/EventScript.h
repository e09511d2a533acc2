// EventScript: a file of input events that the window replays into itself through SDL's
// event queue, so the game sees them exactly as it sees a player's. One event a line,
// prefixed by the window frame (counted from 1) in which it arrives:
//
//     # frame  event
//     10  key down W            (key names as the input package has them: W, Escape, F3, Space)
//     40  key up W
//     12  key tap Q             (down and up in the same frame)
//     50  mouse move 640 360    (window pixels; the motion is from the last mouse position)
//     51  mouse rel 25 -10      (motion only, as with a locked cursor)
//     60  mouse down left 100 650      (left, right or middle)
//     62  mouse up left 100 650
//     70  click 100 650         (left press and release in the same frame)
//     80  touch down 1 300 500  (finger id, window pixels)
//     85  touch move 1 340 500
//     90  touch up 1 340 500
//     95  pad axis leftx 0.8    (leftx lefty rightx righty lefttrigger righttrigger, -1..1)
//     96  pad down start        (a b x y back start leftshoulder rightshoulder dpup dpdown dpleft dpright ...)
//     97  pad up start
//     100 focus lost            (or: focus gained)
//     110 resize 960 540        (the window's size, as if the player dragged its edge)
//     120 screenshot after-click   (saves after-click.png in the screenshot folder)
//     300 quit
//
// Blank lines and text after # are ignored. A bad line stops the load with its line number.
#pragma once

#include "platform/core/Math.h"
#include "platform/input/Key.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;

namespace ts {

struct ScriptedEvent {
    enum class Action {
        KeyDown, KeyUp, KeyTap, MouseMove, MouseRel, MouseDown, MouseUp, Click, TouchDown, TouchMove, TouchUp,
        PadAxis, PadDown, PadUp, FocusLost, FocusGained, Resize, Screenshot, Quit
    };
    long frame = 1;
    int line = 0;
    Action action = Action::Quit;
    Key key = Key::Escape;
    int mouseButton = 1;      // SDL numbering: 1 left, 2 middle, 3 right
    Vec2 point{0, 0};         // window pixels, a relative motion, or a new window size
    std::int64_t finger = 0;
    int padAxis = 0;          // SDL game controller axis
    int padButton = 0;        // SDL game controller button
    float value = 0;
    std::string name;         // screenshot name
};

class EventScript {
public:
    // Nothing, with "SOURCE:LINE: what" in `error`, when a line cannot be read.
    static std::optional<EventScript> parse(const std::string& text, const std::string& source, std::string& error);
    static std::optional<EventScript> load(const std::filesystem::path& file, std::string& error);

    const std::vector<ScriptedEvent>& events() const { return events_; }
    // The events of one frame, in file order.
    std::vector<const ScriptedEvent*> at(long frame) const;
    long lastFrame() const;

private:
    std::vector<ScriptedEvent> events_;  // sorted by frame, file order within a frame
};

// Where replayed events are aimed: the window, its size, the mouse's last position and the
// modifier keys held (both updated as events are replayed, since SDL keeps no state for
// pushed events: "key down LeftAlt" then "key tap Return" is Alt+Enter).
struct ReplayTarget {
    std::uint32_t windowId = 0;
    Vec2 windowSize{1280, 720};
    Vec2 mouse{0, 0};
    std::uint16_t modifiers = 0;  // SDL KMOD_ bits
    std::uint32_t ticks = 0;
};

// The SDL events one scripted event stands for (at most 2; none for screenshots and resizes,
// which the window does itself). Returns how many were written to `out`.
int toSdlEvents(const ScriptedEvent& e, ReplayTarget& target, SDL_Event* out);

}  // namespace ts
