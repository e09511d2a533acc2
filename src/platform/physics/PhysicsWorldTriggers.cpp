// PhysicsWorld's triggers: each frame the colliders overlapping every trigger, compared with
// the frame before, become onTriggerExit and onTriggerEnter on every component of both
// objects, each in the engine-error guard.
#include "platform/physics/PhysicsWorldImpl.h"

namespace ts {

using namespace physics;

// Finds which colliders overlap each trigger and tells both objects when an overlap begins or
// ends. A contact test fills OverlapProbe's list, detectTriggers gathers the lists into a map and
// compares it with triggerPairs, which holds the result of the call before, and deliverTrigger
// reports the differences. The probe also runs without a selfRec: it then takes what
// solidForQueries accepts and leaves triggers out.
bool PhysicsWorld::Impl::OverlapProbe::needsCollision(btBroadphaseProxy* proxy) const {
    auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (co == self) return false;
    if (!selfRec) return solidForQueries(co);
    return co->getUserIndex() == kTagCollider || co->getUserIndex() == kTagBody;
}

btScalar PhysicsWorld::Impl::OverlapProbe::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                                           int i0, const btCollisionObjectWrapper* w1, int, int i1) {
    if (cp.getDistance() > 0) return 0;
    bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObject* other = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
    // Self can be on either side of the pair, so the index must come from the side that is not
    // self.
    ColliderRec* rec = impl.recOf(other, firstIsSelf ? i1 : i0);
    if (!rec || rec == selfRec) return 0;
    // The check on rec->body keeps two colliders without a body from counting as parts of the same
    // one.
    if (selfRec && (rec->object == selfRec->object || (rec->body && rec->body == selfRec->body))) return 0;
    if (!selfRec && rec->isTrigger) return 0;
    if (std::find(found.begin(), found.end(), rec) == found.end()) found.push_back(rec);
    return 0;
}

void PhysicsWorld::Impl::detectTriggers() {
    std::map<PairKey, TriggerPair> now;
    for (ColliderRec* c : triggers()) {
        OverlapProbe probe(*this, c->own.get(), c);
        dyn.contactTest(c->own.get(), probe);
        for (ColliderRec* o : probe.found)
            now.emplace(pairKey(c->uid, o->uid), TriggerPair{Ref<GameObject>(c->object), Ref<GameObject>(o->object), c->uid, o->uid});
    }
    std::vector<TriggerPair> exits, enters;
    for (auto& [k, p] : triggerPairs)
        if (!now.count(k)) exits.push_back(p);
    for (auto& [k, p] : now)
        if (!triggerPairs.count(k)) enters.push_back(p);
    // Stored before the callbacks run, so that the loops below walk only local lists.
    triggerPairs = std::move(now);
    for (auto& p : exits) deliverTrigger(p, false);
    // Looked up again because an earlier callback may have changed triggerPairs; a pair gone from
    // it gets no enter.
    for (auto& p : enters)
        if (triggerPairs.count(pairKey(p.firstCollider, p.secondCollider))) deliverTrigger(p, true);
}

void PhysicsWorld::Impl::deliverTrigger(const TriggerPair& p, bool enter) {
    callTrigger(p.first, p.second, enter);
    callTrigger(p.second, p.first, enter);
}

// Every component of `to` hears about `other`; components added meanwhile wait for the next.
void PhysicsWorld::Impl::callTrigger(const Ref<GameObject>& to, const Ref<GameObject>& other, bool enter) {
    GameObject* target = to.get();
    if (!target) return;
    target->forEachComponentNow([&](Component& c) {
        // Fetched anew for each component, since the handler before it may have ended the other
        // object.
        GameObject* o = other.get();
        if (!o) return;
        if (enter) world.guarded(&c, "onTriggerEnter", [&] { c.onTriggerEnter(*o); });
        else world.guarded(&c, "onTriggerExit", [&] { c.onTriggerExit(*o); });
    });
}

}  // namespace ts
