// CrowdBroadphase: the broad phase with places of its own for geometry (colliders without a
// body, static or moved by game code, as a crowd of enemies, and kinematic bodies). Geometry's
// filter never lets it pair with geometry, so it is only ever collided against the bodies'
// trees: a crowd member that moves visits the bodies around it, never the crowd around it.
// Small geometry - a crowd's capsules - sits in a grid of fixed cells over the ground (a move
// is a change of cell at most, whatever the crowd's size: a tree re-sorted under tens of
// thousands of moving leaves costs more per move the bigger it gets); large geometry (the
// ground, buildings) in a tree. Ray and box queries look at the bodies' trees, the grid's
// cells they cross and the geometry's tree. Private to physics/.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

class CrowdBroadphase : public btDbvtBroadphase {
public:
    CrowdBroadphase() = default;
    CrowdBroadphase(const CrowdBroadphase&) = delete;
    CrowdBroadphase& operator=(const CrowdBroadphase&) = delete;

    // Geometry: in the filter group of static and moving geometry, and refusing that group.
    static bool isGeometry(int group, int mask) {
        return group == btBroadphaseProxy::StaticFilter && (mask & btBroadphaseProxy::StaticFilter) == 0;
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;

    std::size_t geometryCount() const { return static_cast<std::size_t>(geometry_.m_leaves) + gridCount_; }
    std::size_t gridCount() const { return gridCount_; }

    // The grid's cells, metres a side; geometry no wider than a cell goes into the grid.
    static constexpr float kCellSize = 4;

private:
    // The stages geometry proxies carry: past the base's own stages, so that they are never
    // taken for its proxies.
    static constexpr int kGeometryStage = STAGECOUNT + 1;
    static constexpr int kGridStage = STAGECOUNT + 2;
    static bool inGeometry(const btDbvtProxy* p) { return p->stage == kGeometryStage || p->stage == kGridStage; }

    // A proxy of the grid: its volume (stretched ahead as the base stretches its moving
    // leaves; what pairs are judged by) in a node of its own that no tree holds.
    struct GridProxy : btDbvtProxy {
        using btDbvtProxy::btDbvtProxy;
        btDbvtNode node{};
        std::int64_t cell = 0;  // the cell that holds its volume's centre
        GridProxy* prevInBucket = nullptr;
        GridProxy* nextInBucket = nullptr;
    };
    static std::int64_t cellKey(int x, int z) {
        return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(z));
    }
    static int cellOf(btScalar v) { return static_cast<int>(std::floor(v / kCellSize)); }
    GridProxy*& bucketOf(std::int64_t cell);
    void place(GridProxy& p);  // into the cell of its volume's centre
    void lift(GridProxy& p);   // out of its cell
    // Every grid proxy whose volume may meet the box, each once, in cell order.
    template <class F> void forGridNear(const btVector3& min, const btVector3& max, F&& f);

    // A geometry leaf against the bodies' trees, or a body's leaf against the geometry.
    void collideGeometry(btDbvtProxy* geometry);
    void collideBody(btDbvtProxy* body);

    btDbvt geometry_;
    // The grid: cells hashed into a fixed number of buckets (cells that share one are told
    // apart by their key), each a list threaded through its proxies: a moving crowd
    // allocates nothing.
    static constexpr std::size_t kBuckets = 1u << 14;
    std::vector<GridProxy*> buckets_ = std::vector<GridProxy*>(kBuckets, nullptr);
    std::size_t gridCount_ = 0;
    btScalar reach_ = 0;         // the largest half-width of a grid volume so far: how far a query looks past its box
    btDbvtVolume gridBounds_{};  // every grid volume so far
};

}  // namespace ts
