// PhysicsWorld's swept moves: a body that game code moved directly goes there but stops and
// slides at geometry on the way, and a body too fast for a sub-step is stopped where it meets
// what it would have passed; both end where the shapes touch, found by exact overlap tests.
#include "platform/physics/PhysicsWorldImpl.h"

namespace ts {

using namespace physics;

struct PhysicsWorld::Impl::SweepProbe : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    btVector3 dir;
    bool bodiesToo;  // other simulated bodies stop it as well (not only geometry)
    btVector3 normal{0, 0, 0};
    SweepProbe(const btCollisionObject* s, const btVector3& from, const btVector3& to, const btVector3& d, bool bodies)
        : ClosestConvexResultCallback(from, to), self(s), dir(d), bodiesToo(bodies) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (co == self || !co->hasContactResponse()) return false;
        if (!co->isStaticOrKinematicObject() && !bodiesToo) return false;
        if (co->getUserIndex() == kTagBody && !solidForQueries(co)) return false;
        return self->checkCollideWith(co) && co->checkCollideWith(self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the move runs along or away from does not stop it (the ground under
        // a driving vehicle).
        if (n.dot(dir) > -kBlocking) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_hitCollisionObject = r.m_hitCollisionObject;
            normal = n.normalized();
        }
        return r.m_hitFraction;
    }
};

namespace {

struct OverlapPair : btCollisionWorld::ContactResultCallback {
    bool overlapping = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < 0) overlapping = true;
        return 0;
    }
};

}  // namespace

// Game code set the body's pose: go there, but stop and slide at static and moving
// geometry on the way, so that no wall is passed however long the step. Velocity stays.
void PhysicsWorld::Impl::moveDirectly(BodyRec& b, const Pose& target) {
    btRigidBody& rb = *b.body;
    btVector3 from = rb.getWorldTransform().getOrigin();
    btVector3 delta = toBt(target.pos - b.last.pos);
    btQuaternion rot = toBt(target.rot);
    btVector3 to = from + delta;
    if (!b.children.empty() && delta.length() <= kTeleportDistance) to = sweepMove(b, from, to, rot);
    btTransform t(rot, to);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    b.motion->setWorldTransform(t);
    dyn.updateSingleAabb(&rb);
    b.last = target;
}

// How far along from -> to the body's shapes get before static or moving geometry (and
// other bodies, if asked) facing against the move stands in the way; 1 when nothing does.
PhysicsWorld::Impl::Blocked PhysicsWorld::Impl::sweepOnce(BodyRec& b, const btVector3& from, const btVector3& to,
                                                          const btQuaternion& rot, bool bodiesToo) {
    btVector3 dir = (to - from).normalized();
    Blocked best;
    for (ColliderRec* c : b.children) {
        if (!c->sweepShape) continue;
        btTransform rel(toBt(c->relPose.rot), toBt(c->relPose.pos));
        btTransform a = btTransform(rot, from) * rel;
        btTransform z = btTransform(rot, to) * rel;
        SweepProbe probe(b.body.get(), a.getOrigin(), z.getOrigin(), dir, bodiesToo);
        dyn.convexSweepTest(c->sweepShape.get(), a, z, probe);
        if (probe.hasHit() && probe.m_closestHitFraction < best.fraction)
            best = {probe.m_closestHitFraction, probe.normal, c->shrink, probe.m_hitCollisionObject};
    }
    return best;
}

bool PhysicsWorld::Impl::overlapsAt(btRigidBody& body, const btCollisionObject& other, const btTransform& pose) {
    btTransform keep = body.getWorldTransform();
    body.setWorldTransform(pose);
    OverlapPair probe;
    dyn.contactPairTest(&body, const_cast<btCollisionObject*>(&other), probe);
    body.setWorldTransform(keep);
    return probe.overlapping;
}

// The farthest distance along dir (up to `limit`) at which the body does not yet overlap
// what a sweep found in the way. Sweeps are only good to a few hundredths; this bisects
// with overlap tests, which are exact, so that a stopped body ends where it touches.
float PhysicsWorld::Impl::touchingDistance(BodyRec& b, const btVector3& start, const btVector3& dir,
                                           const btQuaternion& rot, float limit, const Blocked& hit) {
    btRigidBody& rb = *b.body;
    const btCollisionObject& other = *hit.object;
    auto at = [&](float d) { return btTransform(rot, start + dir * d); };
    if (overlapsAt(rb, other, at(0))) return 0;  // already in it: no farther
    float estimate = hit.fraction * limit;
    float hi = std::min(limit, estimate + 0.1f);
    if (!overlapsAt(rb, other, at(hi))) return hi;
    float lo = std::max(0.f, estimate - hit.shrink / std::max(kBlocking, -dir.dot(hit.normal)) - 0.1f);
    if (overlapsAt(rb, other, at(lo))) lo = 0;
    for (int i = 0; i < 14 && hi - lo > 1e-4f; ++i) {
        float mid = 0.5f * (lo + hi);
        (overlapsAt(rb, other, at(mid)) ? hi : lo) = mid;
    }
    return lo;
}

btVector3 PhysicsWorld::Impl::sweepMove(BodyRec& b, btVector3 pos, const btVector3& target, const btQuaternion& rot) {
    btVector3 remaining = target - pos;
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
        float len = remaining.length();
        btVector3 dir = remaining / len;
        // Other bodies are left to the solver: they give way instead of stopping it.
        Blocked hit = sweepOnce(b, pos, pos + remaining, rot, false);
        if (hit.fraction >= 1) return pos + remaining;
        float travel = std::max(0.f, touchingDistance(b, pos, dir, rot, len, hit) - kSkin);
        pos += dir * travel;
        btVector3 rest = dir * (len - travel);
        remaining = rest - hit.normal * rest.dot(hit.normal);  // slide along what stopped us
    }
    return pos;
}

// After a sub-step: a body that moved farther than a quarter of its thinnest size is swept
// along that move and stopped where it meets whatever it would have passed, just into it;
// the next sub-step's contact then stops it for good.
void PhysicsWorld::Impl::stopFastBodies() {
    for (BodyRec* b : bodyList) {
        if (!b->inWorld || b->params.isKinematic || b->fastMove <= 0) continue;
        btRigidBody& rb = *b->body;
        btTransform now = rb.getWorldTransform();
        btVector3 moved = now.getOrigin() - b->before;
        float len = moved.length();
        if (len <= b->fastMove) continue;
        btVector3 dir = moved / len;
        Blocked hit = sweepOnce(*b, b->before, now.getOrigin(), now.getRotation(), true);
        if (hit.fraction >= 1) continue;
        float touch = touchingDistance(*b, b->before, dir, now.getRotation(), len, hit);
        now.setOrigin(b->before + dir * std::min(len, touch + kDig));
        rb.setWorldTransform(now);
        rb.setInterpolationWorldTransform(now);
    }
}

}  // namespace ts
