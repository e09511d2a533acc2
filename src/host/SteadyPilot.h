// SteadyPilot: the automated player's own way to fight - a steady aim at the nearest enemy
// (one ahead counting as nearer than one to turn to; with nobody in sight, towards the middle
// of the field), keeping it at the end of the gun, driving round what it is stuck on, and the
// trigger held while the aim is on it. It drives any vehicle by the sticks - a tank's hull
// and turret, or a first-person player's body and head - and aims along the weapon's forward.
#pragma once

#include "host/PilotControls.h"

#include <vector>

namespace ts {
class GameObject;
class ScriptedInput;
}  // namespace ts

class SteadyPilot {
public:
    explicit SteadyPilot(ts::ScriptedInput& input) : input_(input) {}

    // One frame of the fight for `player` against `enemies`, `dt` seconds long: sets the
    // sticks and the fire button. Out of the fight, it holds its fire and lets them come.
    void fight(ts::GameObject& player, const std::vector<ts::GameObject*>& enemies, bool outOfTheFight, double now,
               float dt);
    // A new load of the battle scene: no back-off under way.
    void reset() { stuck_.reset(); }

private:
    ts::ScriptedInput& input_;
    StuckWatch stuck_;
    float lastThrottle_ = 0;
};
