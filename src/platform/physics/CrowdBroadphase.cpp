// CrowdBroadphase: geometry's proxies kept in a grid and a tree of their own, paired only with
// the bodies' proxies that the base keeps in its two trees; the base's own bookkeeping (stages,
// tree upkeep, the cleanup of pairs whose boxes parted, which reads every proxy's leaf volume)
// runs unchanged over both kinds.
#include "platform/physics/CrowdBroadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <new>

namespace ts {

namespace {

// Every overlap of two leaves becomes a candidate pair; the pair cache's filter decides.
struct PairCollider : btDbvt::ICollide {
    // The base whose pair cache and counters this feeds; the walk that uses the collider must not
    // outlive it.
    btDbvtBroadphase& bp;
    explicit PairCollider(btDbvtBroadphase& b) : bp(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
        // The base sizes its next cleanup of stale pairs by this count, so it rises even for a
        // pair the cache already held.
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

// Hands the leaves a ray walk reaches to the callback. The callback's return value is dropped, so
// returning false does not end the walk.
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
    // One stack serves the whole thread, so a callback run from a walk must not start another walk
    // on this stack: the inner one would overwrite the outer one's pending nodes.
    thread_local btNodeStack stack;
    return stack;
}

// The larger of the half extents in x and z. Height is left out because the grid's cells divide
// only the ground plane.
btScalar halfWidth(const btDbvtVolume& v) {
    const btVector3 e = v.Extents();
    return std::max(e.x(), e.z());
}

}  // namespace

// The multiplication spreads neighbouring cells over the high bits, and the shift keeps the top 14
// of them. The mask needs kBuckets to be a power of two. Different cells can share a bucket, so a
// reader of the chain must still compare each proxy's cell.
CrowdBroadphase::GridProxy*& CrowdBroadphase::bucketOf(std::int64_t cell) {
    const auto h = static_cast<std::uint64_t>(cell) * 0x9E3779B97F4A7C15ull;
    return buckets_[static_cast<std::size_t>(h >> 50) & (kBuckets - 1)];
}

// Files a proxy under the single cell that holds its volume's centre, however far the box reaches
// beyond it. The volume must be set first, and the proxy must not be in a chain already.
void CrowdBroadphase::place(GridProxy& p) {
    const btVector3 c = p.node.volume.Center();
    p.cell = cellKey(cellOf(c.x()), cellOf(c.z()));
    GridProxy*& head = bucketOf(p.cell);
    p.prevInBucket = nullptr;
    p.nextInBucket = head;
    if (head) head->prevInBucket = &p;
    head = &p;
    // Searches widen by this reach to find boxes whose centre lies in a cell outside the query. It
    // only grows here, since a value below some filed box's half width would make searches miss
    // that box.
    reach_ = std::max(reach_, halfWidth(p.node.volume));
    // The first proxy in an empty grid restarts the bounds; later ones only widen them. Removals
    // do not shrink them, so they may be larger than what the grid holds now.
    if (gridCount_++ == 0) gridBounds_ = p.node.volume;
    else Merge(gridBounds_, p.node.volume, gridBounds_);
}

// Unlinks a proxy from its chain. A proxy without a predecessor is its bucket's head, found
// through p.cell, so the cell must still be the one it was placed under.
void CrowdBroadphase::lift(GridProxy& p) {
    if (p.prevInBucket) p.prevInBucket->nextInBucket = p.nextInBucket;
    else bucketOf(p.cell) = p.nextInBucket;
    if (p.nextInBucket) p.nextInBucket->prevInBucket = p.prevInBucket;
    p.prevInBucket = p.nextInBucket = nullptr;
    --gridCount_;
}

// Calls f at most once for each proxy whose centre cell lies within the query widened by reach_.
// With a reach of 3 and a query starting at x = 10, the search starts at the cell of x = 7, which
// finds a box centred at 7.5 that extends to 10.5. These are candidates only: f must test the
// volumes itself, and must not relink or free the proxy, whose next link is read after the call.
template <class F> void CrowdBroadphase::forGridNear(const btVector3& min, const btVector3& max, F&& f) {
    if (gridCount_ == 0) return;
    const int x0 = cellOf(min.x() - reach_), x1 = cellOf(max.x() + reach_);
    const int z0 = cellOf(min.z() - reach_), z1 = cellOf(max.z() + reach_);
    // Counted in double because a long query's cell count could overflow an int. Cells -2 to 3
    // along both axes give 6 * 6 = 36.
    const double cells = (static_cast<double>(x1) - x0 + 1) * (static_cast<double>(z1) - z0 + 1);
    if (cells > static_cast<double>(kBuckets)) {
        // A query wider than the buckets are many (a long ray): every proxy once.
        for (GridProxy* head : buckets_)
            for (GridProxy* g = head; g; g = g->nextInBucket) f(*g);
        return;
    }
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const std::int64_t key = cellKey(x, z);
            for (GridProxy* g = bucketOf(key); g; g = g->nextInBucket)
                if (g->cell == key) f(*g);
        }
}

// Bodies go to the base and are then paired with the geometry; geometry is paired with the base's
// two trees only, so two pieces of geometry never become a pair here.
btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    if (!isGeometry(group, mask)) {
        auto* body = static_cast<btDbvtProxy*>(
            btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
        const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
        BoxPairCollider collider(*this, body);
        geometry_.collideTVNoStackAlloc(geometry_.m_root, box, walkStack(), collider);
        forGridNear(aabbMin, aabbMax, [&](GridProxy& g) {
            if (!Intersect(g.node.volume, box)) return;
            m_paircache->addOverlappingPair(&g, body);
            ++m_newpairs;
        });
        return body;
    }
    const btVector3 extent = aabbMax - aabbMin;
    // Small footprints go to the grid, larger ones to the tree, which keeps reach_, and with it
    // the cells a search visits, small. The choice is made once: a proxy keeps its kind when its
    // box changes later.
    if (extent.x() <= kCellSize && extent.z() <= kCellSize) {
        auto* g = new (btAlignedAlloc(sizeof(GridProxy), 16)) GridProxy(aabbMin, aabbMax, userPtr, group, mask);
        g->stage = kGridStage;
        // Numbered before any pairing, because the pair cache orders the two proxies of a pair by
        // this id.
        g->m_uniqueId = ++m_gid;
        g->node.volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
        // The proxy carries its own leaf node, so code that reads leaf->volume or walks a tree
        // against a leaf treats it like a tree's proxy. In the node, data shares its storage with
        // childs[0], so only childs[1] can be cleared to mark the leaf.
        g->node.data = g;
        g->node.childs[1] = nullptr;  // a leaf
        g->leaf = &g->node;
        place(*g);
        BoxPairCollider collider(*this, g);
        m_sets[0].collideTVNoStackAlloc(m_sets[0].m_root, g->node.volume, walkStack(), collider);
        m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, g->node.volume, walkStack(), collider);
        return g;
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
    // The stage is tested before the cast, since geometry kept in the tree is a plain btDbvtProxy
    // without the grid's links.
    if (proxy->stage == kGridStage) {
        auto* g = static_cast<GridProxy*>(proxy);
        lift(*g);
        // The cache still reads the proxy while dropping its pairs, so this comes before the
        // memory is released.
        m_paircache->removeOverlappingPairsContainingProxy(g, dispatcher);
        g->~GridProxy();
        btAlignedFree(g);
        m_needcleanup = true;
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
        // The counter runs on across calls, so only a change during this call shows that the body
        // was re-sorted. The stage above is likewise read first, because the base overwrites it.
        const unsigned done = m_updates_done;
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        if (wasFixed || m_updates_done != done) collideBody(proxy);
        return;
    }
    // As the base moves a proxy of its moving tree: stretched ahead in the direction it
    // moves, re-sorted only when it leaves that box.
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    if (proxy->stage == kGridStage) {
        auto* g = static_cast<GridProxy*>(proxy);
        bool moved = true;
        if (Intersect(g->node.volume, box)) {
            if (g->node.volume.Contain(box)) {
                moved = false;
            } else {
                // Taken from the previous exact box, so it must be computed before m_aabbMin and
                // m_aabbMax are overwritten below.
                const btVector3 delta = aabbMin - proxy->m_aabbMin;
                // Half the box's size times m_prediction, signed by the direction of travel. A box
                // 2 wide with a prediction of 0.5 moving towards -x gets -0.5: its low side moves
                // out by 0.5 and its high side stays, apart from the margin.
                btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
                for (int i = 0; i < 3; ++i)
                    if (delta[i] < 0) velocity[i] = -velocity[i];
                box.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
                box.SignedExpand(velocity);
                g->node.volume = box;
            }
        } else {
            g->node.volume = box;  // a teleport
        }
        // The exact box is stored even when the stretched volume still contains it, so that the
        // next call measures its movement from here.
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        if (!moved) return;
        const btVector3 c = g->node.volume.Center();
        // Only a change of cell needs relinking. The new volume is already set, while g->cell
        // still names the old chain that lift needs.
        if (cellKey(cellOf(c.x()), cellOf(c.z())) != g->cell) {
            lift(*g);
            place(*g);
        } else {
            // In the same cell the links stand, but the stretched volume may be wider than before,
            // so the reach and bounds are raised as place would do.
            reach_ = std::max(reach_, halfWidth(g->node.volume));
            Merge(gridBounds_, g->node.volume, gridBounds_);
        }
        collideGeometry(g);
        return;
    }
    bool moved = true;
    if (Intersect(proxy->leaf->volume, box)) {
        const btVector3 delta = aabbMin - proxy->m_aabbMin;
        btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
        for (int i = 0; i < 3; ++i)
            if (delta[i] < 0) velocity[i] = -velocity[i];
        // False when the leaf's stretched volume still contains the box; the tree and the existing
        // pairs then stay as they are.
        moved = geometry_.update(proxy->leaf, box, velocity, gDbvtMargin);
    } else {
        geometry_.update(proxy->leaf, box);  // a teleport
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (moved) collideGeometry(proxy);
}

// Pairs a re-sorted piece of geometry with the bodies in both base trees, treating its leaf as a
// tree of one node. Pairs it has left are not removed here; the flag has the base's next cleanup
// do that.
void CrowdBroadphase::collideGeometry(btDbvtProxy* geometry) {
    m_needcleanup = true;
    PairCollider collider(*this);
    m_sets[1].collideTTpersistentStack(m_sets[1].m_root, geometry->leaf, collider);
    m_sets[0].collideTTpersistentStack(m_sets[0].m_root, geometry->leaf, collider);
}

// Pairs a body with both kinds of geometry after the base has moved it. It uses the leaf's
// stretched volume rather than the exact box, because no new search happens until the body leaves
// that volume. The leaf is read only now, as the base may have replaced it.
void CrowdBroadphase::collideBody(btDbvtProxy* body) {
    m_needcleanup = true;
    PairCollider collider(*this);
    geometry_.collideTTpersistentStack(geometry_.m_root, body->leaf, collider);
    const btDbvtVolume& v = body->leaf->volume;
    forGridNear(v.Mins(), v.Maxs(), [&](GridProxy& g) {
        if (!Intersect(g.node.volume, v)) return;
        m_paircache->addOverlappingPair(&g, body);
        ++m_newpairs;
    });
}

// Queries the bodies first, then the geometry's tree, then the grid. aabbMin and aabbMax are the
// swept shape's box around the ray, both zero for a plain ray.
void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
    RayTester tester(callback);
    // The ray as far as the hits so far have left it.
    geometry_.rayTestInternal(geometry_.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                              callback.m_lambda_max, aabbMin, aabbMax, walkStack(), tester);
    if (gridCount_ == 0) return;
    // The grid's cells under the ray as far as the hits so far have left it, each volume
    // tested as the trees test their leaves.
    const btScalar lambdaMax = callback.m_lambda_max;
    btVector3 dir = rayTo - rayFrom;
    const btScalar length = dir.length();
    // A ray from x = 0 to x = 100 with a limit of 30 is searched only up to x = 30. A ray of zero
    // length stays at its start, which avoids a division by zero.
    const btVector3 end = length > 0 ? rayFrom + dir * (std::min(lambdaMax, length) / length) : rayFrom;
    btVector3 lo = rayFrom, hi = rayFrom;
    lo.setMin(end);
    hi.setMax(end);
    forGridNear(lo + aabbMin, hi + aabbMax, [&](GridProxy& g) {
        // Growing the volume by the swept shape lets a thin ray stand for it: a shape reaching
        // from -1 to 1 turns a volume from 4 to 6 into one from 3 to 7.
        btVector3 bounds[2] = {g.node.volume.Mins() - aabbMax, g.node.volume.Maxs() - aabbMin};
        btScalar tmin = 1;
        if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0, lambdaMax))
            callback.process(&g);
    });
}

// Tests the stored volumes, which may be stretched, so the callback can receive proxies whose
// exact box lies outside the query.
void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
    AabbTester tester(callback);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    m_sets[0].collideTVNoStackAlloc(m_sets[0].m_root, box, walkStack(), tester);
    m_sets[1].collideTVNoStackAlloc(m_sets[1].m_root, box, walkStack(), tester);
    geometry_.collideTVNoStackAlloc(geometry_.m_root, box, walkStack(), tester);
    forGridNear(aabbMin, aabbMax, [&](GridProxy& g) {
        if (Intersect(g.node.volume, box)) callback.process(&g);
    });
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // The geometry's tree gets the upkeep the base gives its moving tree.
    geometry_.optimizeIncremental(1 + (geometry_.m_leaves * m_dupdates) / 100);
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
    // With both its trees empty the base reports a box at the origin, which must be replaced
    // rather than merged: geometry from 10 to 20 would otherwise give 0 to 20.
    bool any = !m_sets[0].empty() || !m_sets[1].empty();
    auto add = [&](const btDbvtVolume& g) {
        if (!any) {
            aabbMin = g.Mins();
            aabbMax = g.Maxs();
            any = true;
        } else {
            aabbMin.setMin(g.Mins());
            aabbMax.setMax(g.Maxs());
        }
    };
    if (!geometry_.empty()) add(geometry_.m_root->volume);
    if (gridCount_ > 0) add(gridBounds_);
}

// The base's reset restarts the id numbering that the geometry shares, so doing it while geometry
// remains could give two live proxies the same id.
void CrowdBroadphase::resetPool(btDispatcher* dispatcher) {
    // The base starts afresh only when it holds nothing; so does the geometry.
    if (geometry_.m_leaves == 0 && gridCount_ == 0) btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace ts
