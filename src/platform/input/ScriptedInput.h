// ScriptedInput: the input source that tests and scenarios drive by hand. What it is told
// to hold stays held until released; an axis keeps its value until changed; a tap is held
// for exactly one poll, so it goes down in one frame and up in the next.
#pragma once

#include "platform/input/InputSource.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ts {

class ScriptedInput : public InputSource {
public:
    void holdButton(const std::string& button);
    void releaseButton(const std::string& button);
    // A key when `name` is a key name ("Q", "Escape"), otherwise a button ("Fire2", "Pause").
    void tap(const std::string& name);
    void tapButton(const std::string& button);

    void keyDown(Key key);
    void keyUp(Key key);
    void tapKey(Key key);

    void setAxis(const std::string& axis, float value);

    void setPointer(Vec2 screenPoint);
    // Clicks reported in the next poll.
    void clickAt(Vec2 screenPoint);
    void clickOn(const EngineObject& widget);

    // Reports that device as used in the next poll (as a player picking it up would).
    void use(InputDevice d) { used_ = d; }

    // Releases every button and key, zeroes the axes, drops queued clicks.
    void reset();

    bool held(const std::string& button) const { return buttons_.count(button) != 0; }

    void poll(InputFrame& frame) override;

private:
    std::set<std::string> buttons_;
    std::set<std::string> buttonTaps_;  // released after the next poll
    std::set<Key> keys_;
    std::set<Key> keyTaps_;
    std::vector<std::pair<std::string, float>> axes_;  // in the order they were first set
    std::optional<Vec2> pointer_;
    std::vector<PointerClick> clicks_;
    std::optional<InputDevice> used_;
};

}  // namespace ts
