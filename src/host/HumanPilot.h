// HumanPilot: how a person fights in a tank, for the automated player. It knows only what a
// player sees - the enemies on the screen and on the radar, the reticle's colour, its own
// armour - and it sees them about `reaction` seconds late: an enemy it has just turned to is
// aimed at where it was, the trigger goes down a moment after the reticle turns red and stays
// down a moment after it leaves. Its aim wanders like a thumb's, and it drives and aims by the
// sticks alone, the game's aim help acting on its input as on anyone's. It decides from the
// simulated clock and its own seeded random numbers, so a seed repeats the run.
#pragma once

#include "host/PilotControls.h"

#include "platform/core/GameObject.h"

#include <cstdint>
#include <deque>
#include <random>

namespace ts {
class World;
class ScriptedInput;
class WeaponLauncher;
}  // namespace ts
struct LineOfFire;
class Tank;

struct HumanPilotOptions {
    float reaction = 0.3f;    // seconds from what happens to the hands' answer
    float wander = 1.4f;      // degrees: how far the aim drifts from where it is meant
    float wanderTime = 0.7f;  // seconds the drift takes to turn round
    float aimRate = 4;        // per second: how fast the thumb closes what it sees of the error
    float closeRange = 19;    // backs off inside this (just beyond the bite)
    float farRange = 38;      // closes in beyond this
    float lookRange = 95;     // enemies on screen farther than this are too small to bother with
    float radarRange = 60;    // enemies this near show on the radar wherever they are
};

class HumanPilot {
public:
    HumanPilot(ts::World& world, ts::ScriptedInput& input, std::uint64_t seed, HumanPilotOptions options = {});

    // One frame of the fight for the vehicle `player`, a tank: sets the sticks and the fire
    // button. False when `player` is no tank (the caller fights some other way).
    bool fight(ts::GameObject& player, double now);
    // Sticks centred, fire released.
    void neutral();

private:
    struct Seen {
        double at;
        ts::Vec3 middle;
    };
    ts::GameObject* follow(const ts::GameObject& player, double now);
    void choose(const ts::GameObject& player, double now);
    bool perceived(double now, ts::Vec3& middle) const;
    void drift(float dt);
    ts::Vec2 aimAt(const ts::Vec3& seen, const LineOfFire& line, const Tank& tank) const;
    ts::Vec2 driveTowards(const ts::GameObject& player, const Tank& tank, const ts::Vec3& goal, bool fighting,
                          double now);
    void pullTrigger(ts::WeaponLauncher& launcher, double now);
    float gauss() { return normal_(rng_); }

    ts::World& world_;
    ts::ScriptedInput& input_;
    HumanPilotOptions opt_;
    std::mt19937_64 rng_;
    std::normal_distribution<float> normal_{0.f, 1.f};

    ts::Ref<ts::GameObject> target_;
    double acquiredAt_ = 0;
    double nextLook_ = 0;       // the next moment it looks round for whom to fight
    std::deque<Seen> history_;  // where the target was, the last moments
    ts::Vec2 wander_{0, 0};     // degrees of yaw and pitch the aim is off by now
    double redSince_ = -1;      // when the reticle last turned red (-1: not red)
    double lastRed_ = -1e9;
    bool firing_ = false;
    StuckWatch stuck_;
};
