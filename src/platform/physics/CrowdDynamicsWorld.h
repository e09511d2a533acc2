// CrowdDynamicsWorld: Bullet's dynamics world with its crowd passes on the job system. Each
// pass computes per object what the library's own pass computes, then applies it in the
// library's order, so the simulation runs exactly as it would on one thread. Private to
// physics/.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <vector>

namespace ts {

class CrowdDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Every active object's box, computed in parallel, handed to the broad phase in order.
    void updateAabbs() override;

protected:
    // Kinematic bodies' velocities from their moves, each body its own.
    void saveKinematicState(btScalar timeStep) override;

private:
    static constexpr std::size_t kGrain = 256;  // collision objects per chunk
    static constexpr int kAhead = 8;            // boxes handed over ahead of the prefetches
    struct Box {
        btVector3 min, max;
        btBroadphaseProxy* proxy = nullptr;
        const void* leaf = nullptr;  // its node in the broad phase's tree, for the prefetch
        bool update = false;
        bool sane = false;
    };
    std::vector<Box> boxes_;
};

}  // namespace ts
