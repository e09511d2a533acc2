// CrowdDynamicsWorld's two passes split over the job system: the boxes of the active objects
// and the kinematic bodies' velocities.
#include "platform/physics/CrowdDynamicsWorld.h"

#include "platform/core/JobSystem.h"

#include <btBulletCollisionCommon.h>

namespace ts {

// Computes the boxes of objects that need an update on the job system's workers, then hands them
// to the broad phase from one thread. A worker writes only the slots of its own chunk, so chunks
// need no locking. setAabb changes trees and pairs shared by all objects, so it runs after the
// workers finish, in index order, whatever order the chunks ran in. Saving kinematic state needs
// no such second half, because each result stays inside its body.
void CrowdDynamicsWorld::updateAabbs() {
    const int n = m_collisionObjects.size();
    boxes_.resize(static_cast<std::size_t>(n));
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const bool continuous = getDispatchInfo().m_useContinuous;
    JobSystem::instance().crowdFor(
        static_cast<std::size_t>(n), static_cast<std::size_t>(n), kGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                btCollisionObject* o = m_collisionObjects[static_cast<int>(i)];
                Box& box = boxes_[i];
                box.update = m_forceUpdateAllAabbs || o->isActive();
                // boxes_ is reused between steps, so a skipped slot still holds old values; the
                // second loop must test update before it uses the rest.
                if (!box.update) continue;
                box.proxy = o->getBroadphaseHandle();
                box.leaf = box.proxy ? static_cast<const btDbvtProxy*>(box.proxy)->leaf : nullptr;
                o->getCollisionShape()->getAabb(o->getWorldTransform(), box.min, box.max);
                box.min -= threshold;
                box.max += threshold;
                if (continuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
                    !o->isStaticOrKinematicObject()) {
                    btVector3 min2, max2;
                    o->getCollisionShape()->getAabb(o->getInterpolationWorldTransform(), min2, max2);
                    min2 -= threshold;
                    max2 += threshold;
                    // The union covers both placements: x from 0 to 1 here and 3 to 4 at the
                    // interpolation transform gives 0 to 4, margins aside.
                    box.min.setMin(min2);
                    box.max.setMax(max2);
                }
                // A non-static object's diagonal must stay below 1e6: a box 2e6 long squares to
                // 4e12 and fails, and so does a NaN length, since its comparison is false.
                box.sane = o->isStaticObject() || (box.max - box.min).length2() < btScalar(1e12);
            }
        });
    for (int i = 0; i < n; ++i) {
        // The crowd's proxies and tree leaves lie all over the heap: ask for the next early.
        if (i + kAhead < n) {
            const Box& next = boxes_[static_cast<std::size_t>(i + kAhead)];
            __builtin_prefetch(next.proxy);
            __builtin_prefetch(next.leaf);
        }
        const Box& box = boxes_[static_cast<std::size_t>(i)];
        if (!box.update) continue;
        if (box.sane) m_broadphasePairCache->setAabb(box.proxy, box.min, box.max, m_dispatcher1);
        else updateSingleAabb(m_collisionObjects[i]);  // the library's own handling of a runaway box
    }
}

void CrowdDynamicsWorld::saveKinematicState(btScalar timeStep) {
    const int n = m_collisionObjects.size();
    JobSystem::instance().crowdFor(
        static_cast<std::size_t>(n), static_cast<std::size_t>(n), kGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                btRigidBody* body = btRigidBody::upcast(m_collisionObjects[static_cast<int>(i)]);
                // The upcast gives null for anything but a rigid body, such as a trigger's plain
                // collision object.
                if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                    body->saveKinematicState(timeStep);
            }
        });
}

}  // namespace ts
