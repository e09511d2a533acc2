// LineOfFire: the shell's line, and what takes damage on it.
#include "vehicle/LineOfFire.h"

#include "enemies/Ai_Damaged.h"
#include "platform/core/World.h"
#include "platform/kits/Projectile.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

using namespace ts;

namespace {

// Predicts a launcher's shot as a straight segment along the muzzle's forward direction. line()
// gives the full flight with nothing in the way; trace() starts from that, casts along it and
// shortens it to the first object that is not the shooter's own. takesDamage() then decides
// whether that object would be hurt. The cast starts behind the muzzle, while the range is
// measured from the muzzle.
const Transform& muzzleOf(const WeaponLauncher& l) { return l.Muzzle ? l.Muzzle->transform() : l.transform(); }

}  // namespace

LineOfFire LineOfFire::line(const WeaponLauncher& launcher) {
    LineOfFire out;
    const Transform& muzzle = muzzleOf(launcher);
    out.direction = muzzle.forward();
    // The barrel behind the muzzle, measured as the launcher measures it for the shell.
    float breech = 0;
    // With the muzzle 2 units ahead of its mount, the line starts 2 units back and its reach is
    // the flight plus 2. A mount level with or ahead of the muzzle gives 0.
    if (const GameObject* mount = launcher.gameObject().parent())
        breech = std::max(0.f, glm::dot(muzzle.position() - mount->transform().position(), out.direction));
    out.origin = muzzle.position() - out.direction * breech;
    const float flight = std::max(0.f, launcher.ProjectileSpeed * launcher.ProjectileLifetime);
    out.reach = breech + flight;
    out.point = muzzle.position() + out.direction * flight;
    out.range = flight;
    return out;
}

LineOfFire LineOfFire::trace(const WeaponLauncher& launcher) {
    LineOfFire out = line(launcher);
    const Vec3 muzzle = muzzleOf(launcher).position();
    const GameObject& own = launcher.gameObject().root();
    const GameObject* owner = launcher.owner();
    const GameObject* ownerRoot = owner ? &const_cast<GameObject*>(owner)->root() : nullptr;
    World& w = launcher.gameObject().world();
    // The loop stops at the first hit it accepts, so it relies on the hits coming nearest first.
    for (const RaycastHit& hit : w.service<PhysicsWorld>().raycastAll(out.origin, out.direction, out.reach)) {
        if (!hit.object) continue;
        const GameObject& root = hit.object->root();
        // The shell passes its own vehicle and its shooter's, as the projectile does.
        if (&root == &own || &root == ownerRoot) continue;
        out.point = hit.point;
        // Something struck beside the barrel lies behind the muzzle; its negative distance becomes
        // 0.
        out.range = std::max(0.f, glm::dot(hit.point - muzzle, out.direction));
        out.struck = hit.object;
        out.damaging = takesDamage(*hit.object, launcher);
        break;
    }
    return out;
}

bool LineOfFire::takesDamage(const GameObject& collider, const WeaponLauncher& launcher) {
    const std::vector<std::string>& tags = launcher.TargetTags;
    // An empty tag list allows everything; otherwise a matching tag on the collider or any of its
    // parents is enough.
    if (!tags.empty()) {
        bool allowed = false;
        for (const GameObject* o = &collider; o && !allowed; o = o->parent())
            allowed = std::find(tags.begin(), tags.end(), o->tag) != tags.end();
        if (!allowed) return false;
    }
    // The chasing enemies' own health takes the player's shells only (BattleHooks).
    if (const auto* health = collider.getComponent<Ai_Damaged>()) {
        // This answer is final: such an enemy never reaches the general receiver lookup below.
        const GameObject* owner = launcher.owner();
        return owner && owner->tag == "Player" && health->My_Health > 0;
    }
    auto& receiver = Projectile::damageReceiver(const_cast<GameObject&>(collider));
    for (auto& c : receiver.components())
        if (c->type().findOp("ApplyDamage")) {
            // The first component offering ApplyDamage decides; one that is not a DamageBase has
            // no HP to check and counts as damageable.
            if (const auto* base = dynamic_cast<const DamageBase*>(c.get())) return base->HP >= 0;
            return true;
        }
    return false;
}
