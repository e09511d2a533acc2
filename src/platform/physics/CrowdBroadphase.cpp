// CrowdBroadphase: geometry's proxies kept in a tree of their own, paired only with the
// bodies' proxies that the base keeps in its two trees; the base's own bookkeeping (stages,
// tree upkeep, the cleanup of pairs whose boxes parted) runs unchanged over both kinds.
#include "platform/physics/CrowdBroadphase.h"

#include <new>

namespace ts {

namespace {

// Every overlap of two leaves becomes a candidate pair; the pair cache's filter decides.
struct PairCollider : btDbvt::ICollide {
    btDbvtBroadphase& bp;
    explicit PairCollider(btDbvtBroadphase& b) : bp(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
        ++bp.m_newpairs;
    }
};

// A new proxy's box against a tree's leaves.
struct BoxPairCollider : btDbvt::ICollide {
    btDbvtBroadphase& bp;
    btDbvtProxy* proxy;
    BoxPairCollider(btDbvtBroadphase& b, btDbvtProxy* p) : bp(b), proxy(p) {}
    void Process(const btDbvtNode* n) override {
        auto* other = static_cast<btDbvtProxy*>(n->data);
        if (other == proxy) return;
        bp.m_paircache->addOverlappingPair(other, proxy);
        ++bp.m_newpairs;
    }
};

struct RayTester : btDbvt::ICollide {
    btBroadphaseRayCallback& callback;
    explicit RayTester(btBroadphaseRayCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btDbvtProxy*>(leaf->data)); }
};

struct AabbTester : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    explicit AabbTester(btBroadphaseAabbCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override { callback.process(static_cast<btDbvtProxy*>(leaf->data)); }
};

// Walking stacks kept for their capacity, one a thread (queries may come from any).
btNodeStack& walkStack() {
    thread_local btNodeStack stack;
    return stack;
}

}  // namespace

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    if (!isGeometry(group, mask)) {
        auto* body = static_cast<btDbvtProxy*>(
            btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
        const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
        BoxPairCollider collider(*this, body);
        geometry_.collideTVNoStackAlloc(geometry_.m_root, box, walkStack(), collider);
        return body;
    }
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->stage = kGeometryStage;
    proxy->m_uniqueId = ++m_gid;  // the same numbering as the bodies': pairs are ordered by it
    proxy->leaf = geometry_.insert(box, proxy);
    BoxPairCollider collider(*this, proxy);
    m_sets[0].collideTVNoStackAlloc(m_sets[0].m_root, box, walkStack(), collider);
    m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, box, walkStack(), collider);
    return proxy;
}

void CrowdBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (!inGeometry(proxy)) {
        btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
        return;
    }
    geometry_.remove(proxy->leaf);
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btAlignedFree(proxy);
    m_needcleanup = true;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (!inGeometry(proxy)) {
        // The base re-sorts the body and pairs it with the other bodies; when it did (the
        // body left its stretched box, or woke into the moving tree), the geometry too.
        const bool wasFixed = proxy->stage == STAGECOUNT;
        const unsigned done = m_updates_done;
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        if (wasFixed || m_updates_done != done) collideBody(proxy);
        return;
    }
    // As the base moves a proxy of its moving tree: stretched ahead in the direction it
    // moves, re-sorted only when it leaves that box.
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool moved = true;
    if (Intersect(proxy->leaf->volume, box)) {
        const btVector3 delta = aabbMin - proxy->m_aabbMin;
        btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
        for (int i = 0; i < 3; ++i)
            if (delta[i] < 0) velocity[i] = -velocity[i];
        moved = geometry_.update(proxy->leaf, box, velocity, gDbvtMargin);
    } else {
        geometry_.update(proxy->leaf, box);  // a teleport
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (moved) collideGeometry(proxy);
}

void CrowdBroadphase::collideGeometry(btDbvtProxy* geometry) {
    m_needcleanup = true;
    PairCollider collider(*this);
    m_sets[1].collideTTpersistentStack(m_sets[1].m_root, geometry->leaf, collider);
    m_sets[0].collideTTpersistentStack(m_sets[0].m_root, geometry->leaf, collider);
}

void CrowdBroadphase::collideBody(btDbvtProxy* body) {
    m_needcleanup = true;
    PairCollider collider(*this);
    geometry_.collideTTpersistentStack(geometry_.m_root, body->leaf, collider);
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
    RayTester tester(callback);
    // The ray as far as the hits so far have left it.
    geometry_.rayTestInternal(geometry_.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                              callback.m_lambda_max, aabbMin, aabbMax, walkStack(), tester);
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    AabbTester tester(callback);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    m_sets[0].collideTVNoStackAlloc(m_sets[0].m_root, box, walkStack(), tester);
    m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, box, walkStack(), tester);
    geometry_.collideTVNoStackAlloc(geometry_.m_root, box, walkStack(), tester);
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // The geometry's tree gets the upkeep the base gives its moving tree.
    geometry_.optimizeIncremental(1 + (geometry_.m_leaves * m_dupdates) / 100);
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
    if (geometry_.empty()) return;
    const btDbvtVolume& g = geometry_.m_root->volume;
    if (m_sets[0].empty() && m_sets[1].empty()) {
        aabbMin = g.Mins();
        aabbMax = g.Maxs();
    } else {
        aabbMin.setMin(g.Mins());
        aabbMax.setMax(g.Maxs());
    }
}

void CrowdBroadphase::resetPool(btDispatcher* dispatcher) {
    // The base starts afresh only when it holds nothing; so does the geometry.
    if (geometry_.m_leaves == 0) btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace ts
