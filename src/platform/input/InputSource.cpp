// InputFrame: how the reports of several sources combine.
#include "platform/input/InputSource.h"

#include <cmath>

namespace ts {

// Merges what several sources report into one frame: held keys are only ever switched on, the
// strongest axis value wins, the last pointer position stands, and clicks queue in the order they
// came.
const char* inputDeviceName(InputDevice d) {
    switch (d) {
        case InputDevice::KeyboardMouse: return "keyboard";
        case InputDevice::Gamepad: return "gamepad";
        case InputDevice::Touch: return "touch";
    }
    return "keyboard";
}

void InputFrame::holdKey(Key key) {
    int i = static_cast<int>(key);
    // Key::Count equals kKeyCount, so it fails this check instead of writing past the array.
    if (i >= 0 && i < kKeyCount) keys_[static_cast<std::size_t>(i)] = true;
}

void InputFrame::axis(const std::string& name, float value) {
    if (!std::isfinite(value)) value = 0;
    auto [it, inserted] = axes_.try_emplace(name, value);
    // With 0.5 stored, -0.8 replaces it; -0.5 does not, because on equal magnitude the first
    // report stays.
    if (!inserted && std::fabs(value) > std::fabs(it->second)) it->second = value;
}

void InputFrame::pointer(Vec2 screenPoint, bool held) {
    pointer_ = screenPoint;
    pointerHeld_ = pointerHeld_ || held;
}

void InputFrame::click(Vec2 screenPoint) { clicks_.push_back({screenPoint, false, {}}); }

void InputFrame::clickOn(const EngineObject& widget) { clicks_.push_back({{0, 0}, true, RefBase(&widget)}); }

}  // namespace ts
