// ScriptPlayer: plays the sequence of an event script (the steps of EventScript.h: waits,
// clicks on widgets by path, holds, glides, the tracking aim, dumps) against the running game,
// turning what it reads of the game's state into the input events the window replays; and
// the state dump a harness reads after a run.
#pragma once

#include "platform/app/window/PaintList.h"

#include "platform/app/window/EventScript.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ts {

class Camera;
class GameObject;
class World;

// What the sequence asks of the window in one frame.
struct StepOutput {
    std::vector<ScriptedEvent> events;  // to replay now, in order (screenshots, resizes and quit too)
    std::vector<std::string> dumps;     // state dumps to save, by name
    std::string error;                  // "SOURCE:LINE: what": the run stops
};

// Plays a script's sequence against a running world, one call a frame before the world's
// frame runs (so it sees the state the previous frame left).
class ScriptPlayer {
public:
    explicit ScriptPlayer(const EventScript& script) : script_(script) {}

    // `screen`: the drawable in pixels, as the widgets are laid out; `window`: the window's
    // size in its own pixels, where events are aimed.
    void frame(World& world, Vec2 screen, Vec2 window, StepOutput& out);
    // Every step has run (a track may still be on).
    bool finished() const { return next_ >= script_.steps().size(); }

private:
    // One frame of step `s`: true when it is done.
    bool run(const ScriptStep& s, World& world, Vec2 screen, Vec2 window, StepOutput& out);
    // Whether a wait's condition holds; what is seen instead in `seen`.
    bool holds(const ScriptStep& s, World& world, std::string& seen) const;
    bool clickOn(const ScriptStep& s, World& world, Vec2 screen, Vec2 window, StepOutput& out);
    bool hold(const ScriptStep& s, World& world, StepOutput& out);
    void track(const ScriptStep& s, StepOutput& out);
    void steer(World& world, Vec2 screen, Vec2 window, int line, StepOutput& out);
    GameObject* nearestTarget(World& world, const Camera& cam, float& distance) const;
    void release(int line, StepOutput& out);
    void fire(bool on, int line, StepOutput& out);
    // A finger of the player's own: down where it is not, moved where it is, or lifted.
    void fingerTo(std::int64_t id, std::optional<Vec2> at, bool& down, Vec2& where, int line, StepOutput& out);
    void steerByTouch(int turn, Vec2 look, int line, StepOutput& out);

    const EventScript& script_;
    std::size_t next_ = 0;
    bool started_ = false;   // the current step has begun
    double startClock_ = 0;  // the unscaled clock when the current step began
    long startFrame_ = 0;
    long frames_ = 0;
    Vec2 clickAt_{0, 0};         // a click-on's or tap-on's point in window pixels
    bool clickPressed_ = false;  // a click-on's or tap-on's press is in; its release comes next
    bool tracking_ = false;
    std::string trackTag_;
    std::string trackNear_;
    std::string trackAim_;
    float trackAimHeight_ = 0;
    int trackFireButton_ = 1;
    float trackFireRange_ = 0;  // 0: the tracking does not fire
    bool trackFiring_ = false;
    bool trackWithKeys_ = false;
    bool trackWithMouse_ = false;
    bool trackWithTouch_ = false;
    Vec2 screen_{0, 0}, window_{0, 0};  // this frame's sizes, for the fingers' places
    bool driveDown_ = false, aimDown_ = false;
    Vec2 driveAt_{0, 0}, aimAt_{0, 0}, fireAt_{0, 0};  // window pixels
    Ref<GameObject> trackTarget_;
    Key trackKeys_[2] = {Key::A, Key::D};
    int trackHeld_ = -1;  // the tracking's key held now: -1 none, 0 left, 1 right
};

// What a harness reads after a run, as JSON: the scene, frame and time scale, every stored
// setting, and each object below a Canvas that carries a Text, a Button or an Image - whether
// it is shown, its text, its image's sprite, and while shown its rectangle on a screen of that
// size and, given the metrics the window draws with, the box its text's lines take - and,
// while progress is not being saved, the notice the window shows ("notSaved").
std::string stateDump(World& world, Vec2 screen, const TextMetrics* metrics = nullptr);

}  // namespace ts
