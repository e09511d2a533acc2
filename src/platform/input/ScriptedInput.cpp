// ScriptedInput: held state set by hand, reported on every poll; taps release themselves
// after the poll that reported them.
#include "platform/input/ScriptedInput.h"

namespace ts {

// Keeps what a script holds and copies it into the frame on every poll. A tap is a normal hold
// plus a mark in a second set; poll reports the hold first and then erases whatever is marked.
// Holding or releasing removes the mark, so the last call before a poll decides. Axes and the
// pointer persist from poll to poll, while clicks are reported once.
void ScriptedInput::holdButton(const std::string& button) {
    buttons_.insert(button);
    buttonTaps_.erase(button);
}

void ScriptedInput::releaseButton(const std::string& button) {
    buttons_.erase(button);
    buttonTaps_.erase(button);
}

void ScriptedInput::tap(const std::string& name) {
    // Key names win: "Q" taps the key, "Fire2" is no key name and taps a button.
    if (auto key = keyFromName(name)) tapKey(*key);
    else tapButton(name);
}

void ScriptedInput::tapButton(const std::string& button) {
    // A tap on a button already held only ends the hold after the next frame.
    buttons_.insert(button);
    buttonTaps_.insert(button);
}

void ScriptedInput::keyDown(Key key) {
    keys_.insert(key);
    keyTaps_.erase(key);
}

void ScriptedInput::keyUp(Key key) {
    keys_.erase(key);
    keyTaps_.erase(key);
}

void ScriptedInput::tapKey(Key key) {
    keys_.insert(key);
    keyTaps_.insert(key);
}

void ScriptedInput::setAxis(const std::string& axis, float value) {
    for (auto& [name, v] : axes_)
        if (name == axis) {
            v = value;
            return;
        }
    axes_.emplace_back(axis, value);
}

void ScriptedInput::setPointer(Vec2 screenPoint) { pointer_ = screenPoint; }

void ScriptedInput::clickAt(Vec2 screenPoint) { clicks_.push_back({screenPoint, false, {}}); }

void ScriptedInput::clickOn(const EngineObject& widget) { clicks_.push_back({{0, 0}, true, RefBase(&widget)}); }

void ScriptedInput::reset() {
    buttons_.clear();
    buttonTaps_.clear();
    keys_.clear();
    keyTaps_.clear();
    axes_.clear();
    pointer_.reset();
    clicks_.clear();
}

void ScriptedInput::poll(InputFrame& frame) {
    for (auto& b : buttons_) frame.holdButton(b);
    for (Key k : keys_) frame.holdKey(k);
    for (auto& [name, v] : axes_) frame.axis(name, v);
    if (pointer_) frame.pointer(*pointer_);
    for (auto& c : clicks_) {
        // The widget is looked up only now, at the poll; a click whose target yields null is
        // dropped.
        if (!c.onTarget) frame.click(c.position);
        else if (EngineObject* t = c.target.base()) frame.clickOn(*t);
    }
    clicks_.clear();
    if (used_) frame.used(*used_);
    used_.reset();
    // Must follow the reports above: erased any earlier, a tap would never reach a frame.
    for (auto& b : buttonTaps_) buttons_.erase(b);
    buttonTaps_.clear();
    for (Key k : keyTaps_) keys_.erase(k);
    keyTaps_.clear();
}

}  // namespace ts
