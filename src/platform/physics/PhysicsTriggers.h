// The trigger volumes' state: the placed triggers, the pairs of colliders that overlapped at
// the last look, and each frame's look, whose changes become onTriggerExit and
// onTriggerEnter on every component of both objects, each in the engine-error guard. A
// collider that leaves while it overlaps sends the survivor its exit at once. Private to
// physics/.
#pragma once

#include "platform/physics/PhysicsRecords.h"

#include <map>
#include <vector>

namespace ts {
class World;
}

namespace ts::physics {

// What overlaps a trigger (or a query's sphere): colliders, once each, in the order found.
struct OverlapProbe : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    const ColliderRec* selfRec;  // a trigger asking; null for a sphere query
    std::vector<ColliderRec*> found;
    OverlapProbe(const btCollisionObject* s, const ColliderRec* r) : self(s), selfRec(r) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override;
};

class Triggers {
public:
    // `colliders`: the registry's, in registration order (a gap is null).
    Triggers(World& world, const std::vector<ColliderRec*>& colliders) : world_(world), colliders_(colliders) {}

    // A trigger was placed or left: the list is made again when next asked for.
    void changed() { stale_ = true; }
    // The placed triggers in registration order.
    const std::vector<ColliderRec*>& placed();

    // This frame's overlaps of every placed trigger against the last look's: exits, then
    // enters (an enter whose pair an exit's handler ended is not sent).
    void detect(btCollisionWorld& simulation);
    // `rec` leaves: its pairs end now. The survivors hear of it through sendExits, once the
    // collider is gone.
    struct Exit {
        Ref<GameObject> survivor, leaving;
    };
    std::vector<Exit> endPairsOf(const ColliderRec& rec);
    void sendExits(const std::vector<Exit>& exits);
    void clear();

private:
    struct Pair {
        Ref<GameObject> first, second;  // the trigger's object first
        std::uint64_t firstCollider = 0, secondCollider = 0;
    };
    void deliver(const Pair& p, bool enter);
    // Every component of `to` hears about `other`; components added meanwhile wait for the next.
    void call(const Ref<GameObject>& to, const Ref<GameObject>& other, bool enter);

    World& world_;
    const std::vector<ColliderRec*>& colliders_;
    std::vector<ColliderRec*> placed_;
    bool stale_ = true;
    std::map<PairKey, Pair> pairs_;
};

}  // namespace ts::physics
