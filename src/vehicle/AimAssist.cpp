// AimAssist: the nearest enemy to the line of fire in angle, the wall check, the slow-down and
// the pull.
#include "vehicle/AimAssist.h"

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "vehicle/LineOfFire.h"

#include <algorithm>
#include <cmath>

using namespace ts;

TS_REGISTER(AimAssist, ts::Component) {}

void AimAssist::describe(Fields& f) {
    f("Cone", Cone);
    f("Range", Range);
    f("Slowdown", Slowdown);
    f("PullRange", PullRange);
    f("PullRate", PullRate);
    f("MaxPull", MaxPull);
}

namespace {

constexpr const char* kEnemyTag = "Enemy";  // the chasing enemies and the enemy tanks

// The middle of an enemy's body and how far it reaches sideways, from its collider.
bool bodyOf(const GameObject& enemy, Vec3& middle, float& radius) {
    const auto* collider = enemy.getComponent<Collider>();
    if (!collider || !collider->enabled()) return false;
    const ColliderShape s = collider->shape();
    middle = enemy.transform().transformPoint(s.center);
    const Vec3 scale = enemy.transform().lossyScale();
    radius = s.kind == ColliderShape::Kind::Box ? 0.5f * std::min(s.size.x * scale.x, s.size.y * scale.y)
                                                : s.radius * std::max(scale.x, scale.z);
    return true;
}

}  // namespace

Vec2 AimAssist::adjust(Tank& tank, Vec2 input) {
    target_ = nullptr;
    WeaponLauncher* launcher = tank.weapon ? tank.weapon->currentWeapon() : nullptr;
    if (!launcher) return input;
    const LineOfFire line = LineOfFire::line(*launcher);
    const GameObject& own = tank.gameObject().root();

    // The enemy nearest the line in angle, beyond its edge; ties to the nearer.
    GameObject* best = nullptr;
    float bestOffset = Cone, bestDistance = 0;
    Vec3 bestMiddle{0, 0, 0};
    world().forEachWithTag(kEnemyTag, [&](GameObject& e) {
        if (&e.root() == &own) return;
        Vec3 middle;
        float radius = 0;
        if (!bodyOf(e, middle, radius)) return;
        const Vec3 to = middle - line.origin;
        const float distance = glm::length(to);
        if (distance > Range || distance < 0.5f) return;
        const float off = std::acos(std::clamp(glm::dot(to / distance, line.direction), -1.f, 1.f)) * kRad2Deg;
        const float offset = off - std::atan(radius / distance) * kRad2Deg;
        if (offset < bestOffset || (best && offset == bestOffset && distance < bestDistance)) {
            best = &e;
            bestOffset = offset;
            bestDistance = distance;
            bestMiddle = middle;
        }
    });
    if (!best) return input;

    // Never through walls: the first thing between the gun and the enemy is the enemy.
    const Vec3 to = bestMiddle - line.origin;
    for (const RaycastHit& hit :
         world().service<PhysicsWorld>().raycastAll(line.origin, to / bestDistance, bestDistance)) {
        if (!hit.object || &hit.object->root() == &own) continue;
        if (&hit.object->root() != &best->root()) return input;
        break;
    }
    target_ = best;

    // Slower over the enemy, easing back to full speed at the edge of the cone.
    const float keep = bestOffset <= 0 ? Slowdown : Slowdown + (1 - Slowdown) * std::min(1.f, bestOffset / Cone);
    Vec2 out = input * keep;

    // The pull towards its middle, near enough.
    const float dt = world().time().deltaTime;
    const float degreesPerStick = 2 * tank.TurretSpeed * dt;  // what a full stick turns this frame
    if (bestDistance < PullRange && dt > 0 && degreesPerStick > 0) {
        const float share = 1 - std::exp(-PullRate * dt);
        const float yawError = math::wrap180(math::yawOf(to) - math::yawOf(line.direction));
        const float pitchError = math::elevationOf(to) - math::elevationOf(line.direction);
        out.x += std::clamp(yawError * share / degreesPerStick, -MaxPull, MaxPull);
        out.y += std::clamp(pitchError * share / degreesPerStick, -MaxPull, MaxPull);
    }
    return out;
}
