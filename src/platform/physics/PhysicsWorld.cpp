// PhysicsWorld on Bullet: the service's face, and the registry of colliders and bodies it
// mirrors as the simulation's objects (built lazily, so that fields set right after
// addComponent are seen). The rest of the work is split by concern over the files named in
// PhysicsWorldImpl.h; the simulation's passes over every collision object that do each
// object's work on its own (boxes, kinematic velocities) run on the job system
// (CrowdDynamicsWorld), and geometry keeps a broad-phase tree apart from the bodies'
// (CrowdBroadphase).
#include "platform/physics/PhysicsWorldImpl.h"

namespace ts {

using namespace physics;

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    dyn.setGravity(btVector3(0, -9.81f, 0));
    dyn.setForceUpdateAllAabbs(false);
    // A moving proxy's box is stretched ahead by its size in the direction it moves, so
    // that a collider moving a little every frame (a crowd of enemies) is re-sorted in the
    // tree, and looked up for new overlaps, every few frames rather than every frame.
    broadphase.setVelocityPrediction(2);
    dyn.setLatencyMotionStateInterpolation(false);
    dyn.setInternalTickCallback(&Impl::onPreTick, this, true);
    dyn.setInternalTickCallback(&Impl::onTick, this, false);
}

PhysicsWorld::Impl::~Impl() { clear(); }

// ---- lookup

BodyRec* PhysicsWorld::Impl::findBody(GameObject* o) const {
    for (; o; o = o->parent()) {
        auto it = bodyByObject.find(o);
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

bool PhysicsWorld::Impl::isWithin(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// ---- registration

void PhysicsWorld::Impl::add(Collider& c) {
    if (colliders.count(&c)) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->comp = &c;
    rec->object = &c.gameObject();
    rec->uid = c.uid();
    rec->order = seq++;
    rec->listSlot = colliderList.size();
    colliderList.push_back(rec.get());
    colliders.emplace(&c, std::move(rec));
    pending = true;
}

void PhysicsWorld::Impl::remove(Collider& c) {
    auto it = colliders.find(&c);
    if (it == colliders.end()) return;
    ColliderRec* rec = it->second.get();
    BodyRec* body = rec->inCompound ? rec->body : nullptr;
    detach(*rec);
    if (body && body->built) rebuildBody(*body);  // now, so no shape is left dangling
    retired.clear();
    colliderList[rec->listSlot] = nullptr;
    ++colliderGaps;
    contacts.colliderLeft(rec->uid);
    // The survivor of every pair hears that the leaving object is gone.
    std::vector<physics::Triggers::Exit> exits = triggers.endPairsOf(*rec);
    colliders.erase(it);
    triggers.sendExits(exits);
}

void PhysicsWorld::Impl::add(Rigidbody& rb) {
    if (bodies.count(&rb)) return;
    GameObject* o = &rb.gameObject();
    if (bodyByObject.count(o)) {
        world.log().write("Rigidbody on " + o->path() + ": the object already has one; this one is ignored");
        return;
    }
    auto rec = std::make_unique<BodyRec>();
    rec->comp = &rb;
    rec->object = o;
    rec->uid = rb.uid();
    rec->order = seq++;
    bodyList.push_back(rec.get());
    bodyByObject[o] = rec.get();
    bodies.emplace(&rb, std::move(rec));
    compactColliders();
    for (ColliderRec* c : colliderList)
        if (isWithin(c->object, o)) c->dirty = true;
    pending = true;
}

void PhysicsWorld::Impl::remove(Rigidbody& rb) {
    auto it = bodies.find(&rb);
    if (it == bodies.end()) return;
    BodyRec* b = it->second.get();
    if (b->built) removeFromWorld(*b);
    compactColliders();
    for (ColliderRec* c : colliderList) {
        if (c->body != b) continue;
        if (c->inCompound) {
            c->inCompound = false;
            if (c->shape) retired.push_back(std::move(c->shape));
        }
        c->body = nullptr;
        c->dirty = true;  // rejoins the scene as static geometry or under another body
    }
    contacts.bodyLeft(b->uid);
    bodyByObject.erase(b->object);
    bodyList.erase(std::find(bodyList.begin(), bodyList.end(), b));
    b->children.clear();
    // Keep the compound's shapes alive until the next flush frees them.
    bodies.erase(it);
    pending = true;
}

void PhysicsWorld::Impl::clear() {
    triggers.clear();
    contacts.clear();
    compactColliders();
    for (ColliderRec* c : colliderList) {
        c->inCompound = false;
        detach(*c);
    }
    for (BodyRec* b : bodyList)
        if (b->built) removeFromWorld(*b);
    bodyByObject.clear();
    bodyList.clear();
    bodies.clear();
    colliderList.clear();
    colliderGaps = 0;
    colliders.clear();
    retired.clear();
    pending = false;
}

// -------------------------------------------------------------------- the service

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::phase(Phase p) {
    if (p != Phase::Physics) return;
    const float dt = impl_->world.time().deltaTime;
    impl_->stepFollows = dt > 0;
    impl_->push();
    impl_->stepFollows = false;
    impl_->step(dt);
    impl_->pull();
    impl_->triggers.detect(impl_->dyn);
    impl_->contacts.deliver();
}

void PhysicsWorld::shutdown() { impl_->clear(); }

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    return impl_->raycast(origin, direction, maxDistance, hit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance) {
    return impl_->raycastAll(origin, direction, maxDistance);
}

std::vector<GameObject*> PhysicsWorld::overlapSphere(const Vec3& center, float radius) {
    return impl_->overlapSphere(center, radius);
}

void PhysicsWorld::syncTransforms() { impl_->push(); }

void PhysicsWorld::setGravity(const Vec3& g) { impl_->dyn.setGravity(toBt(g)); }

void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::add(Rigidbody& b) { impl_->add(b); }
void PhysicsWorld::remove(Rigidbody& b) { impl_->remove(b); }

std::size_t PhysicsWorld::bodyCount() const { return impl_->bodyList.size(); }
std::size_t PhysicsWorld::broadphasePairCount() const {
    return static_cast<std::size_t>(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

}  // namespace ts
