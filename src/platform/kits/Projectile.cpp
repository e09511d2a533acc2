// Projectile: flight, impact and the delivery of hits.
#include "platform/kits/Projectile.h"

#include "platform/render/Effects.h"

#include "platform/core/World.h"
#include "platform/kits/KitHooks.h"
#include "platform/kits/ObjectPool.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace ts {

// Moves a launched shot forward frame by frame until it hits something or its lifetime runs out.
// update() casts a ray over the coming step and gives the first foreign collider to impact(),
// which spawns the effects, sends the hit through deliver() and calls end(). Nothing moves until
// launch() has set the flight state, and end() clears it, so a copy taken from the pool again
// needs a new launch.
TS_REGISTER(Projectile, Component) {}

void Projectile::describe(Fields& f) {
    f("Speed", Speed);
    f("Lifetime", Lifetime);
    f("ExplosionRadius", ExplosionRadius);
    f("HitEffect", HitEffect);
    f.state("inFlight", inFlight_);
    f.state("age", age_);
}

void Projectile::launch(const DamagePack& pack, float speed, float lifetime, float explosionRadius,
                        const std::vector<std::string>& targetTags, float breech) {
    pack_ = pack;
    Speed = speed;
    Lifetime = lifetime;
    ExplosionRadius = explosionRadius;
    targetTags_ = targetTags;
    age_ = 0;
    // A reach that is negative, infinite or not a number counts as 0, which keeps the start and
    // length of the first ray finite.
    breech_ = std::isfinite(breech) && breech > 0 ? breech : 0;
    inFlight_ = true;
}

GameObject& Projectile::damageReceiver(GameObject& colliderObject) {
    for (GameObject* o = &colliderObject; o; o = o->parent())
        for (auto& c : o->components())
            if (c->type().findOp("ApplyDamage")) return *o;
    return colliderObject;
}

bool Projectile::isOwnOrShooter(const GameObject& obj) const {
    const GameObject* root = &obj;
    while (root->parent()) root = root->parent();
    // Topmost objects are compared, so every part of the shooter's hierarchy is passed through,
    // not just the object that fired.
    if (root == &gameObject().root()) return true;
    GameObject* owner = pack_.Owner.get();
    return owner && root == &owner->root();
}

bool Projectile::isTarget(const GameObject& obj) const {
    if (targetTags_.empty()) return true;
    // A tag on any parent counts, so an untagged collider under a tagged vehicle is still a
    // target.
    for (const GameObject* o = &obj; o; o = o->parent())
        if (std::find(targetTags_.begin(), targetTags_.end(), o->tag) != targetTags_.end()) return true;
    return false;
}

void Projectile::update() {
    if (!inFlight_) return;
    float dt = world().time().deltaTime;
    age_ += dt;
    Transform& t = transform();
    Vec3 from = t.position();
    Vec3 dir = t.forward();
    float length = Speed * dt;
    if (length > 0) {
        auto& physics = world().service<PhysicsWorld>();
        // The sweep starts a little behind the shell: a step that ended exactly on a face would
        // otherwise start the next one inside the collider, where a ray sees nothing. The first
        // step reaches back along the barrel too.
        const float back = 0.02f + breech_;
        // Used once. At speed 60 and a 0.02-second frame, a breech of 1 makes the first ray 2.22
        // long, starting 1.02 behind; later ones are 1.22 long.
        breech_ = 0;
        for (const RaycastHit& hit : physics.raycastAll(from - dir * back, dir, length + back)) {
            if (!hit.object || isOwnOrShooter(*hit.object)) continue;
            t.setPosition(hit.point);
            impact(hit);
            return;
        }
        t.setPosition(from + dir * length);
    }
    if (age_ >= Lifetime) end();
}

void Projectile::impact(const RaycastHit& hit) {
    inFlight_ = false;
    World& w = world();
    if (GameObject* fx = HitEffect.get()) w.instantiate(*fx, hit.point, math::lookRotation(hit.normal, math::kUp));
    if (ExplosionRadius > 0) w.service<Effects>().spawnExplosion(hit.point, ExplosionRadius);
    else w.service<Effects>().spawnImpact(hit.point);
    if (ExplosionRadius > 0) {
        auto& physics = w.service<PhysicsWorld>();
        // Kept as Refs because one delivery may destroy other objects in the list; those are then
        // skipped.
        std::vector<Ref<GameObject>> caught;
        for (GameObject* o : physics.overlapSphere(hit.point, ExplosionRadius))
            if (!isOwnOrShooter(*o)) caught.emplace_back(o);
        // The direct hit first, then the rest; each receiver once.
        std::unordered_set<const GameObject*> done;
        auto once = [&](GameObject& o) {
            // Keyed by the receiver, not the collider, so a vehicle caught by three of its
            // colliders takes one hit.
            if (done.insert(&damageReceiver(o)).second) deliver(o);
        };
        once(*hit.object);
        for (auto& r : caught)
            if (GameObject* o = r.get()) once(*o);
    } else {
        deliver(*hit.object);
    }
    end();
}

void Projectile::deliver(GameObject& colliderObject) {
    // An object without a target tag takes no damage and raises no hook, though it has already
    // stopped the shot.
    if (!isTarget(colliderObject)) return;
    World& w = world();
    Ref<GameObject> hitRef(&colliderObject);
    w.sendMessage(damageReceiver(colliderObject), "ApplyDamage", pack_);
    // The receiver may have died of it; the hook still hears of the hit while the object stands.
    if (GameObject* o = hitRef.get())
        if (auto* hooks = w.findService<KitHooks>(); hooks && hooks->onProjectileHit) hooks->onProjectileHit(*o, pack_);
}

void Projectile::end() {
    inFlight_ = false;
    GameObject& self = gameObject();
    auto* pool = world().findService<ObjectPool>();
    if (pool && pool->owns(self)) pool->giveBack(self);
    else world().destroy(&self);
}

}  // namespace ts
