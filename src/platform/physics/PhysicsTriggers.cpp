// The triggers' overlaps: each frame the colliders overlapping every placed trigger, compared
// with the frame before, become onTriggerExit and onTriggerEnter on every component of both
// objects, each in the engine-error guard; the probe that finds them also answers sphere
// queries.
#include "platform/physics/PhysicsTriggers.h"

#include "platform/core/World.h"

namespace ts::physics {

// Finds what overlaps each trigger, and reports the changes since the previous detect. The probe
// gathers distinct colliders from the contact test's points; detect keys them by uid pair,
// compares that map with pairs_ and delivers exits before enters. Handlers may end pairs while
// delivery is under way, so pairs_ is replaced first and objects are reached through Ref. When a
// collider leaves, endPairsOf removes its pairs and returns the exits for sendExits to deliver
// separately.
bool OverlapProbe::needsCollision(btBroadphaseProxy* proxy) const {
    auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (co == self) return false;
    // Without selfRec the probe answers a plain query and sees solid geometry only; with it, other
    // triggers count too.
    if (!selfRec) return solidForQueries(co);
    return co->getUserIndex() == kTagCollider || co->getUserIndex() == kTagBody;
}

btScalar OverlapProbe::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                       const btCollisionObjectWrapper* w1, int, int i1) {
    if (cp.getDistance() > 0) return 0;
    // The contact test may pass the pair in either order, so the other side's object and its child
    // index must be picked together.
    bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObject* other = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderRec* rec = recOf(other, firstIsSelf ? i1 : i0);
    if (!rec || rec == selfRec) return 0;
    // A trigger ignores colliders on its own object and those of the same rigid body.
    if (selfRec && (rec->object == selfRec->object || (rec->body && rec->body == selfRec->body))) return 0;
    if (!selfRec && rec->isTrigger) return 0;
    // One collider can yield several contact points, but is listed once.
    if (std::find(found.begin(), found.end(), rec) == found.end()) found.push_back(rec);
    return 0;
}

const std::vector<ColliderRec*>& Triggers::placed() {
    if (stale_) {
        stale_ = false;
        placed_.clear();
        for (ColliderRec* c : colliders_)
            if (c && c->isTrigger && c->own) placed_.push_back(c);
    }
    return placed_;
}

void Triggers::detect(btCollisionWorld& simulation) {
    std::map<PairKey, Pair> now;
    for (ColliderRec* c : placed()) {
        OverlapProbe probe(c->own.get(), c);
        simulation.contactTest(c->own.get(), probe);
        // Two triggers that overlap find each other, but pairKey sorts the uids: 7 with 3 and 3
        // with 7 both give (3, 7), and emplace keeps the first.
        for (ColliderRec* o : probe.found)
            now.emplace(pairKey(c->uid, o->uid),
                        Pair{Ref<GameObject>(c->object), Ref<GameObject>(o->object), c->uid, o->uid});
    }
    std::vector<Pair> exits, enters;
    for (auto& [k, p] : pairs_)
        if (!now.count(k)) exits.push_back(p);
    for (auto& [k, p] : now)
        if (!pairs_.count(k)) enters.push_back(p);
    pairs_ = std::move(now);
    for (auto& p : exits) deliver(p, false);
    // Checked again because an earlier handler may have ended this pair through endPairsOf; an
    // enter sent then would never get its exit.
    for (auto& p : enters)
        if (pairs_.count(pairKey(p.firstCollider, p.secondCollider))) deliver(p, true);
}

std::vector<Triggers::Exit> Triggers::endPairsOf(const ColliderRec& rec) {
    std::vector<Exit> exits;
    for (auto p = pairs_.begin(); p != pairs_.end();) {
        if (p->second.firstCollider == rec.uid || p->second.secondCollider == rec.uid) {
            // The survivor is whichever side does not carry the leaving uid, as either may be
            // stored first.
            bool leavingFirst = p->second.firstCollider == rec.uid;
            exits.push_back({leavingFirst ? p->second.second : p->second.first, Ref<GameObject>(rec.object)});
            p = pairs_.erase(p);
        } else {
            ++p;
        }
    }
    return exits;
}

void Triggers::sendExits(const std::vector<Exit>& exits) {
    for (const Exit& e : exits) call(e.survivor, e.leaving, false);
}

void Triggers::clear() {
    pairs_.clear();
    placed_.clear();
    stale_ = true;
}

void Triggers::deliver(const Pair& p, bool enter) {
    call(p.first, p.second, enter);
    call(p.second, p.first, enter);
}

void Triggers::call(const Ref<GameObject>& to, const Ref<GameObject>& other, bool enter) {
    GameObject* target = to.get();
    if (!target) return;
    target->forEachComponentNow([&](Component& c) {
        // Resolved anew for each component, since the previous handler may have destroyed the
        // other object.
        GameObject* o = other.get();
        if (!o) return;
        if (enter) world_.guarded(&c, "onTriggerEnter", [&] { c.onTriggerEnter(*o); });
        else world_.guarded(&c, "onTriggerExit", [&] { c.onTriggerExit(*o); });
    });
}

}  // namespace ts::physics
