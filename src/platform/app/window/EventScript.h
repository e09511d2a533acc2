// EventScript: a file of input events that the window replays into itself through SDL's
// event queue, so the game sees them exactly as it sees a player's. Two kinds of line:
//
// A line that starts with a number is an event at that window frame (counted from 1):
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
// Any other line is a step of the script's sequence, which runs in file order from the first
// frame on, beside the numbered lines (ScriptPlayer.h plays it). A step may take frames: the
// next one starts when it is done, in the same frame. Every event above can be a step
// (without its number), and:
//
//     wait Canvas/MainPanel active [max 30]   (or inactive: the object in the scene's hierarchy)
//     wait store Coins >= 50 [max 30]         (== != < <= > >=; a stored value that is absent never holds)
//     wait text Canvas/HUD/KillCounter/Count " 1 / 1" [max 30]   (a shown Text widget reads exactly that)
//     wait scene Battlefield [max 30]
//     wait advert shown [max 30]              (or gone: a full-screen advert or the consent dialog is up)
//     wait seconds 1.5                        (the window's clock, which runs on under an advert)
//     wait frames 10
//     click-on Canvas/MainPanel/Play [max 10] (a real left press on the widget's centre, released next
//                                              frame, once it can be clicked: shown, the topmost button
//                                              there, under no advert, the pointer not locked by the game)
//     tap-on Canvas/HUD/PauseButton [max 10]  (the same with a finger, which no lock holds back)
//     click-on advert-close [max 10]          (the full-screen advert's close control, once it shows;
//                                              tap-on too)
//     hold W 2.5                              (down now, up after 2.5 s of the window's clock)
//     hold mouse left 2                       (where the mouse is)
//     mouse glide 0 -1 2                      (a relative motion of 0 -1 pixels in every frame for 2 s:
//                                              aiming that turns by motion times frame time turns by
//                                              the same amount at any frame rate)
//     mouse glide 2 0 3 until PATH active     (the same, ending as soon as the object is active in
//                                              the scene; the run stops if it is not within the time)
//     track tag Enemy near Player keys A D mouse aim Vehicle0/Turret/Gun 0.6 fire left 40
//     track tag Enemy near Player touch aim Vehicle0/Turret/Gun 0.6 fire touch 40
//     track off
//         From now on, each frame: the object with that tag nearest to the one tagged `near` (else
//         to the camera; kept until another is clearly nearer) is aimed at - A or D held while it
//         is left or right, and/or the mouse moved towards it. Without `aim` the aim is the
//         screen's centre line; with it, the forward of the object at PATH, onto the point that
//         far above the target's feet, sideways and up and down (the mouse down lowers the aim).
//         With `fire`, that mouse button is held while the aim is on a target within RANGE.
//         With `touch`, by fingers alone, as on a phone: a left thumb on the drive stick turns,
//         a right one on the aim stick aims, and `fire touch` holds a finger on the fire button.
//         The player's own fingers have ids 100 (taps), 101 (drive), 102 (aim) and 103 (fire).
//     dump menu-after-win                     (saves menu-after-win.json: scene, frame, game time,
//                                              real time, the advert on screen, store, widgets)
//
// A wait that does not hold within its `max` (seconds of the window's clock, 60 by default:
// with the window's --fixed-step the same on a slow machine as on a fast one) stops the run
// with the step's line. Blank lines and text after # (outside quotes) are ignored. A bad line
// stops the load with its line number. Reading the game's state decides only when and where
// input goes in: the game itself only ever receives SDL events.
#pragma once

#include "platform/app/Comparison.h"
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
    // clang-format off
    enum class Action {
        KeyDown, KeyUp, KeyTap, MouseMove, MouseRel, MouseDown, MouseUp, Click, TouchDown, TouchMove, TouchUp,
        PadAxis, PadDown, PadUp, FocusLost, FocusGained, Resize, Screenshot, Quit
    };
    // clang-format on
    long frame = 1;
    int line = 0;
    Action action = Action::Quit;
    Key key = Key::Escape;
    int mouseButton = 1;  // SDL numbering: 1 left, 2 middle, 3 right
    Vec2 point{0, 0};     // window pixels, a relative motion, or a new window size
    std::int64_t finger = 0;
    int padAxis = 0;    // SDL game controller axis
    int padButton = 0;  // SDL game controller button
    float value = 0;
    std::string name;      // screenshot name
    bool atMouse = false;  // a mouse button where the mouse is now, not at `point`
};

// One line of the sequence.
// The target of click-on and tap-on that names the full-screen advert's close control.
inline constexpr const char* kAdvertClose = "advert-close";

struct ScriptStep {
    // clang-format off
    enum class Kind {
        Event, WaitActive, WaitInactive, WaitStore, WaitText, WaitScene, WaitAdvert, WaitSeconds, WaitFrames, ClickOn,
        TapOn, HoldKey, HoldMouse, Glide, Track, TrackOff, Dump
    };
    // clang-format on
    int line = 0;
    Kind kind = Kind::Event;
    ScriptedEvent event;  // Event
    std::string target;   // object path, store key, scene name, tag, dump name; WaitAdvert: shown or gone;
                          // Glide: the object whose showing ends it (empty: none)
    std::string text;     // WaitText; Track's `near` tag
    Comparison op = Comparison::Equal;  // WaitStore
    int number = 0;                     // WaitStore's value, WaitFrames' count
    double seconds = 0;                 // WaitSeconds, holds
    double max = 60;                    // waits: seconds of the window's clock before the run stops
    Key key = Key::Escape;              // HoldKey; Track's left key
    Key otherKey = Key::Escape;         // Track's right key
    int mouseButton = 1;                // HoldMouse; Track's fire button (0: the touch fire button)
    Vec2 motion{0, 0};                  // Glide: pixels a frame
    bool trackKeys = false;             // Track: turn with the keys
    bool trackMouse = false;            // Track: aim with mouse motion
    bool trackTouch = false;            // Track: turn and aim with the touch sticks
    std::string aimPath;                // Track: the object whose forward aims (empty: the screen's centre)
    float aimHeight = 0;                // Track: aimed at this far above the target's feet
    float fireRange = 0;                // Track: fire (mouseButton) while on a target this near; 0: no fire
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
    const std::vector<ScriptStep>& steps() const { return steps_; }
    const std::string& source() const { return source_; }

private:
    std::vector<ScriptedEvent> events_;  // sorted by frame, file order within a frame
    std::vector<ScriptStep> steps_;      // file order
    std::string source_;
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
