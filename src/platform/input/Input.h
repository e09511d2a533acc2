// The virtual input package, the one place game code reads the player's input from:
// named buttons ("Fire1", "Fire2", "Pause"), named axes ("Horizontal", "Vertical",
// "Mouse X", "Mouse Y"), keys, the pointer and its clicks, and the cursor lock. Sources are
// polled once at the start of each frame, so a frame's pressed and released edges hold for
// the whole frame. While the world is suspended (a full-screen advert over the app) and in the
// frame after, the game sees no input at all, and whatever was held then stays unseen until
// it is let go, so nothing meant for the advert reaches the game. Public face of platform/input.
#pragma once

#include "platform/core/World.h"
#include "platform/input/InputSource.h"
#include "platform/input/Key.h"
#include "platform/input/ScriptedInput.h"

#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ts {

class Input : public Service {
public:
    explicit Input(World& world);

    // Sources are polled in the order they were added; each keeps its place until removed.
    template <class S>
    requires std::derived_from<S, InputSource> S& addSource(std::unique_ptr<S> source) {
        S* added = source.get();
        addSourceImpl(std::move(source));  // refuses an empty source
        return *added;
    }
    bool removeSource(const InputSource* source);
    // The first scripted source, added now if there is none.
    ScriptedInput& scripted();

    // Buttons by name: held now, pressed in this frame, released in this frame. A name no
    // source has reported reads as not held.
    bool getButton(const std::string& name) const;
    bool getButtonDown(const std::string& name) const;
    bool getButtonUp(const std::string& name) const;

    // An axis in [-1, 1]; axes named "Mouse ..." carry pointer motion and are not bounded.
    float getAxis(const std::string& name) const;

    bool getKey(Key key) const;
    bool getKeyDown(Key key) const;
    bool getKeyUp(Key key) const;

    // The pointer in screen pixels (origin top-left, y down), when a source reports one.
    const std::optional<Vec2>& pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    // The clicks of this frame, for the widgets.
    const std::vector<PointerClick>& clicks() const { return clicks_; }

    // The device the player used last (keyboard and mouse until a source reports another);
    // it lasts across scene loads.
    InputDevice lastDevice() const { return lastDevice_; }
    // Whether any key or named button went down, or came up, in this frame: "press anything".
    bool anyDown() const { return anyDown_; }
    bool anyUp() const { return anyUp_; }

    // What the window does with the system cursor; game code asks for it while driving.
    void setCursorLocked(bool locked) { cursorLocked_ = locked; }
    bool cursorLocked() const { return cursorLocked_; }

    void phase(Phase p) override;
    // A new scene starts with the pointer free: the lock belongs to the scene that asked for
    // it (the battle asks again every frame it drives), and a menu that never asks would
    // otherwise stay under a battle's lock.
    void sceneLoaded() override { cursorLocked_ = false; }
    void shutdown() override { sources_.clear(); }

private:
    struct Edges {
        bool held = false;
        bool down = false;
        bool up = false;
    };

    void addSourceImpl(std::unique_ptr<InputSource> source);
    void poll();
    // True when the game is to see no input at all this frame (suspended, or the frame after).
    bool blocking();
    const Edges* button(const std::string& name) const;

    std::vector<std::unique_ptr<InputSource>> sources_;
    std::unordered_map<std::string, Edges> buttons_;
    std::unordered_map<std::string, float> axes_;
    std::array<Edges, kKeyCount> keys_{};
    std::optional<Vec2> pointer_;
    bool pointerHeld_ = false;
    std::vector<PointerClick> clicks_;
    bool cursorLocked_ = false;
    InputDevice lastDevice_ = InputDevice::KeyboardMouse;
    bool anyDown_ = false;
    bool anyUp_ = false;

    World& world_;
    bool blockedLastPoll_ = false;
    // Held while the world was suspended, hidden from the game until released.
    std::unordered_set<std::string> maskedButtons_;
    std::array<bool, kKeyCount> maskedKeys_{};
    bool maskedPointer_ = false;
};

}  // namespace ts
