// PhysicsWorld's contacts: after each sub-step, the closest point of every touching pair in
// which a body listens; after the frame, Rigidbody::onCollision for the contacts that began.
#include "platform/physics/PhysicsWorldImpl.h"

namespace ts {

using namespace physics;

// Reduces each manifold to one point and offers it to both sides, since either body may be the
// listener.
void PhysicsWorld::Impl::collectContacts() {
    subStepped = true;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        int best = 0;
        // Distance is negative when shapes penetrate, so the smallest is the deepest: of 0.01,
        // -0.02 and 0, the second wins.
        for (int k = 1; k < count; ++k)
            if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
        const btManifoldPoint& pt = m->getContactPoint(best);
        noteContact(m->getBody0(), m->getBody1(), pt, pt.m_index1);
        noteContact(m->getBody1(), m->getBody0(), pt, pt.m_index0);
    }
}

// The key runs from listener to other collider, so two listening bodies get an entry each. The
// first sub-step to note a pair fixes its point for the frame.
void PhysicsWorld::Impl::noteContact(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt, int otherIndex) {
    if (self->getUserIndex() != kTagBody) return;
    auto* b = static_cast<BodyRec*>(self->getUserPointer());
    if (!b->comp->onCollision || b->params.isKinematic) return;
    ColliderRec* oc = recOf(other, otherIndex);
    if (!oc || oc->isTrigger) return;
    PairKey key{b->uid, oc->uid};
    if (contactsNow.count(key)) return;
    // Only a new pair must close to kContactSlop: at a gap of 0.015 it is ignored, while a known
    // pair stays, so jitter does not begin it again.
    if (!contactsBefore.count(key) && pt.getDistance() > kContactSlop) return;
    contactsNow.insert(key);
    Vec3 point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    contactsFound.push_back({key, Ref<Rigidbody>(b->comp), Ref<GameObject>(oc->object), point});
}

void PhysicsWorld::Impl::deliverContacts() {
    if (!subStepped) return;  // a frame too short for a sub-step changes nothing
    std::vector<Contact> found;
    found.swap(contactsFound);
    std::vector<Contact> begun;
    for (auto& c : found)
        if (!contactsBefore.count(c.key)) begun.push_back(c);
    // Done before any handler runs, as a handler that removes a collider or body also erases from
    // contactsBefore.
    contactsBefore.swap(contactsNow);
    contactsNow.clear();
    for (auto& c : begun) {
        Rigidbody* rb = c.body.get();
        GameObject* other = c.other.get();
        // Checked for each contact, because an earlier handler may have destroyed either object or
        // cleared onCollision.
        if (!rb || !other || !rb->onCollision) continue;
        world.guarded(rb, "onCollision", [&] { rb->onCollision(*other, c.point); });
    }
}

}  // namespace ts
