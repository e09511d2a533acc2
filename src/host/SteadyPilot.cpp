// SteadyPilot: one function a phase of the fight - the vehicle and its weapon, the target,
// the errors of hull and aim, the sticks, the trigger.
#include "host/SteadyPilot.h"

#include "vehicle/Tank.h"

#include "platform/kits/FirstPerson.h"
#include "platform/kits/WeaponController.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ts;

namespace {

// Where on an enemy the player aims, above its feet; low enough for a crawler.
constexpr float kAimHeight = 0.7f;
constexpr float kFireRange = 90;   // world units
constexpr float kCloseRange = 19;  // backs off inside this, just beyond an enemy's bite
constexpr float kFarRange = 30;    // closes in beyond this
constexpr double kBackOff = 1.0;   // seconds of backing off what it is stuck on

// The vehicle as the pilot drives it: a tank's hull, or a first-person player; the shots
// leave along the weapon's forward - a launcher of the vehicle, or the first-person weapon on
// the character's head.
struct Vehicle {
    const Tank* hull = nullptr;
    const FirstPersonPlayer* person = nullptr;
    const Transform* muzzle = nullptr;
    const Transform& body;
    Vec3 pos;
};

Vehicle vehicleOf(GameObject& p) {
    const Tank* hull = static_cast<Tank*>(p.getComponent(Tank::staticType()));
    const FirstPersonPlayer* person = p.getComponent<FirstPersonPlayer>();
    const Transform* muzzle = nullptr;
    if (auto* launcher = p.getComponentInChildren<WeaponLauncher>()) muzzle = &launcher->transform();
    else if (auto* rifle = p.getComponentInChildren<FirstPersonWeapon>()) muzzle = &rifle->transform();
    return {hull, person, muzzle, p.transform(), p.transform().position()};
}

// The nearest enemy, counting one ahead as nearer than one the vehicle must turn to.
GameObject* nearest(const std::vector<GameObject*>& enemies, const Vehicle& v) {
    GameObject* target = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (GameObject* e : enemies) {
        Vec3 to = e->transform().position() - v.pos;
        float turn = std::fabs(math::wrap180(math::yawOf(to) - math::yawOf(v.body.forward())));
        float score = math::flatDistance(e->transform().position(), v.pos) * (1 + turn / 90);
        if (score < best) {
            best = score;
            target = e;
        }
    }
    return target;
}

// How far the hull and the aim are off the goal, in degrees, and how far the goal is.
struct Errors {
    float dist;
    float hull;
    float aimYaw;
    float aimPitch;
};

Errors errorsTowards(const Vec3& goal, const Vehicle& v) {
    Vec3 from = v.muzzle ? v.muzzle->position() : v.pos;
    Vec3 facing = v.muzzle ? v.muzzle->forward() : v.body.forward();
    return {math::flatDistance(goal, v.pos), math::wrap180(math::yawOf(goal - v.pos) - math::yawOf(v.body.forward())),
            math::wrap180(math::yawOf(goal - from) - math::yawOf(facing)),
            math::elevationOf(goal - from) - math::elevationOf(facing)};
}

// A stick's share of its full turn rate that closes 0.3 of `error` this frame, whatever the step.
float share(float error, float rate, float limit, float dt) {
    return rate > 0 ? math::clamp(0.3f * error / (rate * dt), -limit, limit) : 0.f;
}

// Forward beyond the far range, back inside the close range, turning first when the goal is
// well to the side; with nobody to fight, on towards the middle; out of the fight, waiting.
float throttleFor(bool hasTarget, bool outOfTheFight, const Errors& e) {
    float throttle = 0;
    if (!hasTarget) throttle = e.dist > 15 ? 1.f : 0.f;
    else if (outOfTheFight) throttle = e.dist > 2 ? 1.f : 0.f;  // out of the fight: let them come
    else if (e.dist > kFarRange) throttle = 1;
    else if (e.dist < kCloseRange) throttle = -1;              // keep them at the end of the gun
    if (std::fabs(e.hull) > 60 && throttle > 0) throttle = 0;  // turn first
    return throttle;
}

// On target: near enough, and the aim within about the target's width at its distance.
bool onTarget(bool hasTarget, bool outOfTheFight, const Errors& e) {
    float tolerance = math::clamp(std::atan2(0.8f, std::max(e.dist, 0.1f)) * kRad2Deg, 0.8f, 6.f);
    return hasTarget && !outOfTheFight && e.dist < kFireRange && std::fabs(e.aimYaw) < tolerance &&
           std::fabs(e.aimPitch) < tolerance + 1;
}

}  // namespace

void SteadyPilot::fight(GameObject& player, const std::vector<GameObject*>& enemies, bool outOfTheFight, double now,
                        float dt) {
    const Vehicle v = vehicleOf(player);
    GameObject* target = nearest(enemies, v);
    // With nobody in sight, towards the middle of the field, where the spawners send them.
    Vec3 goal = target ? target->transform().position() + Vec3(0, kAimHeight, 0) : Vec3(0, kAimHeight, 0);
    const Errors e = errorsTowards(goal, v);

    // Turn rates, to close a share of the error each frame whatever the step.
    float hullRate = v.hull ? v.hull->TurnSpeed : 0;
    float aimRate = v.hull ? 2 * v.hull->TurretSpeed : v.person ? v.person->LookSpeed : 0;
    float throttle = throttleFor(target != nullptr, outOfTheFight, e);
    float steer = v.hull ? share(e.hull, hullRate, 1, dt) : 0;
    if (stuck_.backingOff(now)) {
        throttle = -1;
        steer = 1;
    } else {
        stuck_.look(now, v.pos, lastThrottle_, kBackOff);
    }
    lastThrottle_ = throttle;

    input_.setAxis("Horizontal", v.person ? (stuck_.backingOff(now) ? 1.f : 0.f) : steer);
    input_.setAxis("Vertical", throttle);
    input_.setAxis("Mouse X", share(e.aimYaw, aimRate, 3, dt));
    input_.setAxis("Mouse Y", share(e.aimPitch, aimRate, 3, dt));
    if (onTarget(target != nullptr, outOfTheFight, e)) input_.holdButton("Fire1");
    else input_.releaseButton("Fire1");
}
