// Rigidbody: makes its object (with the colliders on it and on its descendants) a simulated
// body: gravity, velocity, contacts. Game code may still set the object's position and
// rotation directly; the physics service then moves the body there, kept out of static
// geometry (see PhysicsWorld.h).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <functional>

namespace ts {

class GameObject;

class Rigidbody : public Component {
    TS_COMPONENT(Rigidbody)
public:
    float mass = 1;             // kilograms; values below 0.0001 are raised to it
    float drag = 0;             // per second: velocity decays as exp(-drag * t)
    float angularDrag = 0.05f;  // per second, the same for the spin
    bool useGravity = true;
    bool isKinematic = false;     // follows its transform only; pushes, is never pushed
    bool freezeRotation = false;  // contacts never turn it

    // World units per second, and radians per second about the world axes. They read as of
    // the last physics step; a value written here is applied at the next one (also before
    // the body's first step). Ignored while kinematic.
    Vec3 velocity{0, 0, 0};
    Vec3 angularVelocity{0, 0, 0};

    // Called by the physics service in its step for every new contact of this (non-kinematic)
    // body with another collider that is not a trigger: `other` is that collider's object,
    // `point` the contact in world space. One call when a contact begins; none while it
    // lasts; a new one after the two have separated.
    std::function<void(GameObject& other, const Vec3& point)> onCollision;

    void describe(Fields& f) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace ts
