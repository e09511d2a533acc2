// Projectile: one shot in flight. It moves along its forward each frame, sweeping a ray
// over the stretch it covers so that fast shots cannot pass through thin targets, and on
// the first solid collider outside its shooter delivers its DamagePack - "ApplyDamage" to
// the hit object (or its explosion's objects) and the game's projectile-hit hook.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/kits/DamageBase.h"

#include <string>
#include <vector>

namespace ts {

struct RaycastHit;

class Projectile : public Component {
    TS_COMPONENT(Projectile)

    float Speed = 60;           // world units per second
    float Lifetime = 4;         // seconds before a shot that hit nothing ends
    float ExplosionRadius = 0;  // > 0: every object within it takes the hit
    Ref<GameObject> HitEffect;  // template spawned at the impact point (may be empty)

    void describe(Fields& f) override;
    void update() override;

    // Sets the shot off from where it stands, along its forward. Its first sweep also covers
    // `breech` units behind it - the barrel it leaves - so that a target pressed against the
    // muzzle is still hit.
    void launch(const DamagePack& pack, float speed, float lifetime, float explosionRadius,
                const std::vector<std::string>& targetTags, float breech = 0);
    const DamagePack& pack() const { return pack_; }
    bool inFlight() const { return inFlight_; }

    // The object on `colliderObject`'s way up that answers "ApplyDamage" (its own object
    // first); the collider's object itself when none does.
    static GameObject& damageReceiver(GameObject& colliderObject);

private:
    bool isOwnOrShooter(const GameObject& obj) const;
    bool isTarget(const GameObject& obj) const;
    void impact(const RaycastHit& hit);
    void deliver(GameObject& colliderObject);
    void end();

    DamagePack pack_;
    std::vector<std::string> targetTags_;
    float age_ = 0;
    float breech_ = 0;
    bool inFlight_ = false;
};

}  // namespace ts
