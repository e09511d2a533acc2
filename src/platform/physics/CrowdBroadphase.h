// CrowdBroadphase: the broad phase with a tree of its own for geometry (colliders without a
// body, static or moved by game code, as a crowd of enemies, and kinematic bodies). Geometry's
// filter never lets it pair with geometry, so its tree is only ever collided against the
// bodies' trees: a crowd member that moves visits the bodies around it, never the crowd
// around it, and the cost of a moving crowd grows with its size alone. Ray and box queries
// walk every tree. Private to physics/.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstddef>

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

    std::size_t geometryCount() const { return static_cast<std::size_t>(geometry_.m_leaves); }

private:
    // The stage a geometry proxy carries: past the base's own stages, so that it is never
    // taken for one of its proxies.
    static constexpr int kGeometryStage = STAGECOUNT + 1;
    static bool inGeometry(const btDbvtProxy* p) { return p->stage == kGeometryStage; }
    // A geometry leaf against the bodies' trees, or a body's leaf against the geometry.
    void collideGeometry(btDbvtProxy* geometry);
    void collideBody(btDbvtProxy* body);

    btDbvt geometry_;
};

}  // namespace ts
