// What feeds the virtual input: an InputSource reports, once per frame, what it holds right
// now into an InputFrame, and the Input service combines every source's report. Window
// sources (keyboard, mouse, gamepad, on-screen sticks) and the scripted source implement it.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/Key.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ts {

// A completed click (press and release) in this frame: at a screen point in pixels (origin
// top-left, y down), or aimed straight at a widget (a GameObject or one of its components).
struct PointerClick {
    Vec2 position{0, 0};
    bool onTarget = false;
    RefBase target;
};

// One frame's report, filled by every source in turn. Anything not reported this frame is
// released / zero, so a source reports its whole current state on every poll.
class InputFrame {
public:
    // `frameTime`: real seconds of the frame being polled, as the world counts them.
    explicit InputFrame(float frameTime = 1.f / 60.f) : frameTime_(frameTime) {}
    float frameTime() const { return frameTime_; }

    // A button or key held now. Several sources holding the same one still count once.
    void holdButton(const std::string& name) { buttons_.insert(name); }
    void holdKey(Key key);
    // An axis value; where sources disagree the value farthest from 0 wins. Non-finite
    // values count as 0.
    void axis(const std::string& name, float value);
    // The pointer (mouse, touch) position now, in screen pixels; the last report wins.
    void pointer(Vec2 screenPoint, bool held = false);
    void click(Vec2 screenPoint);
    void clickOn(const EngineObject& widget);

    const std::unordered_set<std::string>& buttons() const { return buttons_; }
    const std::unordered_map<std::string, float>& axes() const { return axes_; }
    bool key(Key key) const { return keys_[static_cast<std::size_t>(key)]; }
    const std::optional<Vec2>& pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    const std::vector<PointerClick>& clicks() const { return clicks_; }

private:
    float frameTime_;
    std::unordered_set<std::string> buttons_;
    std::unordered_map<std::string, float> axes_;
    std::array<bool, kKeyCount> keys_{};
    std::optional<Vec2> pointer_;
    bool pointerHeld_ = false;
    std::vector<PointerClick> clicks_;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame, at the start of the frame. Report what is held at this moment.
    // A press that began and ended since the last poll must still be reported as held for
    // this one poll, so that a quick tap is never lost.
    virtual void poll(InputFrame& frame) = 0;
};

}  // namespace ts
