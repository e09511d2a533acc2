// PhysicsWorld: the physics service (world.service<PhysicsWorld>()). It keeps a simulation in
// step with the scene's colliders and rigid bodies, steps it in the frame's physics phase,
// delivers trigger and contact events, and answers ray casts and sphere overlaps.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <memory>
#include <vector>

namespace ts {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // unit length, facing the ray's origin side
    float distance = 0;    // from the ray's origin, world units
    GameObject* object = nullptr;
    Collider* collider = nullptr;
};

// Each physics phase, in order:
//  1. colliders and bodies registered since the last step are built; a collider whose shape
//     fields or world scale changed is rebuilt;
//  2. transforms that game code changed are pushed in: static colliders that move become
//     moving (kinematic) geometry; a dynamic body whose position or rotation was set directly
//     is moved there, the move swept against static and moving geometry so that it stops
//     (and slides) at walls instead of passing them, its velocity kept;
//  3. the simulation advances by the frame's game deltaTime in fixed sub-steps (kFixedStep,
//     at most kMaxSubSteps); nothing moves while the time scale is 0; a body that moves fast
//     within a sub-step is stopped where it meets geometry or another body, not passed;
//  4. dynamic bodies' poses are written back into their transforms;
//  5. trigger overlaps: onTriggerEnter(other) / onTriggerExit(other) on every component of
//     both objects (the trigger's object first), once per pair of colliders; a trigger sees
//     every other collider, static ones and other triggers included, but not colliders of
//     its own object or rigid body;
//  6. Rigidbody::onCollision for contacts that began during the step.
// A collider that is disabled, deactivated or destroyed while it overlaps a trigger sends
// onTriggerExit to the other object's components at once (the leaving object gets nothing).
//
// A body starts where its transform is at its first physics step. Queries see the scene as
// of the last physics phase plus every collider registered or removed since;
// syncTransforms() pushes transform changes made in between.
class PhysicsWorld : public Service {
public:
    static constexpr float kFixedStep = 1.f / 60.f;  // seconds of game time per sub-step
    static constexpr int kMaxSubSteps = 8;           // per frame; a longer frame loses time
    static constexpr float kMaxRayLength = 1e6f;     // longer rays are cut to this
    // A direct move longer than this in one frame is a teleport: placed without a sweep.
    static constexpr float kTeleportDistance = 50.f;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void phase(Phase p) override;
    void shutdown() override;

    // First non-trigger collider along the ray within maxDistance (any non-negative value,
    // up to the largest finite float). False, with `hit` untouched, when nothing is hit or
    // the direction is zero. A collider that contains the origin is not hit.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
    // Every non-trigger collider along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance);
    // Objects whose non-trigger colliders touch or lie inside the sphere; each object once.
    std::vector<GameObject*> overlapSphere(const Vec3& center, float radius);

    // Pushes transform changes into the simulation now, as the physics phase would.
    void syncTransforms();

    void setGravity(const Vec3& g);

    // Registration, called by the components themselves.
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);

    std::size_t bodyCount() const;
    // Pairs the broad phase keeps for the narrow phase after the last step. Geometry of
    // colliders without a body (static, or moved by game code, as an enemy's) pairs only with
    // bodies: a crowd of such colliders adds none among itself.
    std::size_t broadphasePairCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ts
