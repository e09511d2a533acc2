// PhysicsWorld's queries: ray casts (the library's hits refined by the exact entry into
// primitives; far hits cast again over a short stretch for precision) and sphere overlaps.
#include "platform/physics/PhysicsWorldImpl.h"

#include "platform/physics/PrimitiveRay.h"

#include <unordered_set>

namespace ts {

using namespace physics;

struct PhysicsWorld::Impl::RayProbe : btCollisionWorld::RayResultCallback {
    const Impl& impl;
    bool all;
    btVector3 from, to;
    const btCollisionObject* only = nullptr;  // restrict to one object (refining a hit)
    struct Hit {
        float fraction;
        btVector3 normal;
        ColliderRec* rec;
    };
    std::vector<Hit> hits;
    RayProbe(const Impl& i, bool a, const btVector3& f, const btVector3& t) : impl(i), all(a), from(f), to(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return (!only || co == only) && solidForQueries(co);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* rec = recOf(r.m_collisionObject, child);
        if (!rec || !rec->shape) return m_closestHitFraction;
        float fraction = r.m_hitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        btTransform frame = impl.shapeFrame(*rec);
        btTransform inv = frame.inverse();
        btVector3 lo = inv(from), ld = inv(to) - lo, ln;
        bool handled = false;
        if (primitiveEntry(*rec->shape, lo, ld, fraction, ln, handled)) n = frame.getBasis() * ln;
        else if (handled) return m_closestHitFraction;  // grazed, or started inside
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        if (all) {
            hits.push_back({fraction, n.normalized(), rec});
            return m_closestHitFraction;
        }
        if (fraction <= m_closestHitFraction) {
            m_closestHitFraction = fraction;
            hits.assign(1, {fraction, n.normalized(), rec});
        }
        return fraction;
    }
};

// The frame a collider's shape sits in, as the simulation has it now.
btTransform PhysicsWorld::Impl::shapeFrame(const ColliderRec& rec) const {
    if (rec.inCompound && rec.body->direct) return rec.body->body->getWorldTransform();
    if (rec.inCompound)
        return rec.body->body->getWorldTransform() * rec.body->compound->getChildTransform(rec.childIndex);
    return rec.own->getWorldTransform();
}

// Hits along [a, b] of the ray (distances from origin). The stretch's start is found in
// double precision and points are measured from it, so that a hit at the end of a very
// long ray is still placed precisely (the distance itself keeps float precision).
std::vector<RaycastHit> PhysicsWorld::Impl::cast(const Vec3& origin, const Vec3& dir, float a, float b, bool all,
                                                 const btCollisionObject* only) {
    glm::dvec3 start = glm::dvec3(origin) + glm::dvec3(dir) * static_cast<double>(a);
    Vec3 from = Vec3(start);
    Vec3 to = Vec3(start + glm::dvec3(dir) * static_cast<double>(b - a));
    RayProbe probe(*this, all, toBt(from), toBt(to));
    probe.only = only;
    dyn.rayTest(probe.from, probe.to, probe);
    std::vector<RaycastHit> out;
    for (auto& h : probe.hits) {
        RaycastHit hit;
        float along = h.fraction * (b - a);
        hit.distance = a + along;
        hit.point = from + dir * along;
        hit.normal = toVec(h.normal);
        if (glm::dot(hit.normal, dir) > 0) hit.normal = -hit.normal;  // the far side of a mesh
        hit.object = h.rec->object;
        hit.collider = h.rec->comp;
        out.push_back(hit);
    }
    return out;
}

const btCollisionObject* PhysicsWorld::Impl::simObject(const Collider* c) const {
    auto it = colliders.find(c);
    if (it == colliders.end()) return nullptr;
    const ColliderRec& r = *it->second;
    return r.inCompound ? r.body->body.get() : r.own.get();
}

// A hit far along a ray, cast again over a short stretch just before it for precision.
RaycastHit PhysicsWorld::Impl::refine(const Vec3& origin, const Vec3& dir, float length, const RaycastHit& coarse) {
    if (coarse.distance <= kNearRay) return coarse;
    float slack = coarse.distance * 1e-5f + 1;
    float a = std::max(0.f, coarse.distance - slack), b = std::min(length, coarse.distance + slack);
    auto fine = cast(origin, dir, a, b, false, simObject(coarse.collider));
    return fine.empty() ? coarse : fine.front();
}

bool PhysicsWorld::Impl::usableRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& dir) {
    if (!finite(origin) || !finite(direction) || !(maxDistance >= 0)) return false;
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    dir = direction / len;
    return true;
}

bool PhysicsWorld::Impl::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    Vec3 dir;
    if (!usableRay(origin, direction, maxDistance, dir)) return false;
    flush();
    float length = std::min(maxDistance, kMaxRayLength);
    auto hits = cast(origin, dir, 0, length, false);
    if (hits.empty()) return false;
    hit = refine(origin, dir, length, hits.front());
    return true;
}

std::vector<RaycastHit> PhysicsWorld::Impl::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance) {
    Vec3 dir;
    if (!usableRay(origin, direction, maxDistance, dir)) return {};
    flush();
    float length = std::min(maxDistance, kMaxRayLength);
    auto hits = cast(origin, dir, 0, length, true);
    for (auto& h : hits) h = refine(origin, dir, length, h);
    // One hit per collider (a closed mesh is crossed twice), nearest first.
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    std::vector<RaycastHit> out;
    std::unordered_set<const Collider*> seen;
    for (auto& h : hits)
        if (seen.insert(h.collider).second) out.push_back(h);
    return out;
}

std::vector<GameObject*> PhysicsWorld::Impl::overlapSphere(const Vec3& center, float radius) {
    if (!finite(center) || !(radius >= 0) || !std::isfinite(radius)) return {};
    flush();
    btSphereShape sphere(std::max(radius, kMinExtent));
    btCollisionObject probeObject;
    probeObject.setCollisionShape(&sphere);
    probeObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapProbe probe(&probeObject, nullptr);
    dyn.contactTest(&probeObject, probe);
    std::sort(probe.found.begin(), probe.found.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->order < b->order; });
    std::vector<GameObject*> out;
    for (ColliderRec* r : probe.found)
        if (std::find(out.begin(), out.end(), r->object) == out.end()) out.push_back(r->object);
    return out;
}

}  // namespace ts
