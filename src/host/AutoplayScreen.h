// AutoplayScreen: the game as the automated player sees and touches it - objects by their
// path in the scene, buttons clicked as a player clicks them (one at a time: a click lands in
// the next frame), the game's components as the scene walk finds them, the stored values as
// the game reads them and as the file holds them, the advert on screen, and the sticks and
// fire button of its scripted input. DriveError: a screen it cannot drive.
#pragma once

#include "platform/core/World.h"

#include <stdexcept>
#include <string>

namespace ts {
class ScriptedInput;
}

// A screen the player cannot drive: a missing object or a menu that leads nowhere.
struct DriveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AutoplayScreen {
public:
    explicit AutoplayScreen(ts::World& world);

    ts::World& world() const { return world_; }
    ts::ScriptedInput& input() const { return input_; }
    // Simulated real seconds: everything the player decides depends on this clock only.
    double now() const { return world_.time().realtime; }

    std::string scene;  // the scene shown, as the player last noted it
    int cooldown = 0;   // frames before the next click

    ts::GameObject* object(const char* path) const { return world_.findByPath(path); }
    bool shown(const char* path) const;
    // Clicks a button the way a player would; false while it cannot be clicked yet. A
    // DriveError where the scene has no such button.
    bool click(const char* path);
    // The first component of the game's type T in the scene, as the scene walk finds it.
    template <class T> T* find() const { return static_cast<T*>(world_.findObjectOfType(T::staticType())); }

    int stored(const std::string& key) const { return world_.store().getInt(key); }
    bool owned(int vehicle) const;
    // What the store holds on disk: what the player would find after a restart.
    int saved(const std::string& key) const { return world_.store().readBack(key).value_or(0); }
    int savedOwnedCount(int vehicles) const;

    bool advertOnScreen() const;
    // Sticks centred, fire released.
    void neutral();

private:
    ts::World& world_;
    ts::ScriptedInput& input_;
};
