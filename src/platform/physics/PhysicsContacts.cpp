// The contacts: after each sub-step, the closest point of every touching pair in which a body
// listens; after the frame, Rigidbody::onCollision for the contacts that began.
#include "platform/physics/PhysicsContacts.h"

#include "platform/core/World.h"

namespace ts::physics {

// Turns the dispatcher's manifolds into one-time contact events. Sub-steps add to now_ and found_
// through note, and deliver compares them with before_, the pairs of the last frame that had a
// sub-step. Keys run from listening body to other collider, so two listening bodies that touch
// make two separate entries. Handlers run only in deliver, after the sets are updated, never while
// manifolds are being walked.
void Contacts::collect(btCollisionDispatcher& dispatcher) {
    collected_ = true;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        int best = 0;
        for (int k = 1; k < count; ++k)
            if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
        const btManifoldPoint& pt = m->getContactPoint(best);
        // Each side is offered as the listener, with the child index of the opposite side:
        // m_index1 belongs to body 1.
        note(m->getBody0(), m->getBody1(), pt, pt.m_index1);
        note(m->getBody1(), m->getBody0(), pt, pt.m_index0);
    }
}

void Contacts::note(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt,
                    int otherIndex) {
    if (self->getUserIndex() != kTagBody) return;
    auto* b = static_cast<BodyRec*>(self->getUserPointer());
    if (!b->comp->onCollision || b->params.isKinematic) return;
    ColliderRec* oc = recOf(other, otherIndex);
    if (!oc || oc->isTrigger) return;
    PairKey key{b->uid, oc->uid};
    if (now_.count(key)) return;
    // A gap of 0.015 keeps a pair that touched last frame but cannot start a new one, which needs
    // 0.01 or less; this stops jitter from repeating the event.
    if (!before_.count(key) && pt.getDistance() > kContactSlop) return;
    now_.insert(key);
    Vec3 point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    found_.push_back({key, Ref<Rigidbody>(b->comp), Ref<GameObject>(oc->object), point});
}

void Contacts::deliver() {
    if (!collected_) return;
    collected_ = false;
    std::vector<Contact> found;
    found.swap(found_);
    std::vector<Contact> begun;
    for (auto& c : found)
        if (!before_.count(c.key)) begun.push_back(c);
    // Done before the handlers run, so a bodyLeft or colliderLeft called from one edits the set
    // the next frame compares with. A stepped frame without contacts empties it, and the next
    // touch counts as new.
    before_.swap(now_);
    now_.clear();
    for (auto& c : begun) {
        Rigidbody* rb = c.body.get();
        GameObject* other = c.other.get();
        if (!rb || !other || !rb->onCollision) continue;
        world_.guarded(rb, "onCollision", [&] { rb->onCollision(*other, c.point); });
    }
}

void Contacts::bodyLeft(std::uint64_t bodyUid) {
    std::erase_if(before_, [&](const PairKey& k) { return k.first == bodyUid; });
}

void Contacts::colliderLeft(std::uint64_t colliderUid) {
    std::erase_if(before_, [&](const PairKey& k) { return k.second == colliderUid; });
}

void Contacts::clear() {
    before_.clear();
    now_.clear();
    found_.clear();
    collected_ = false;
}

}  // namespace ts::physics
