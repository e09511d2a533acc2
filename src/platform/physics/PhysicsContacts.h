// The contacts' state: after each sub-step, the closest point of every touching pair in
// which a body listens (a pair touching before goes on touching until it parts; a new one
// begins once the gap closes to kContactSlop); after the frame, Rigidbody::onCollision for
// the contacts that began, each in the engine-error guard. Private to physics/.
#pragma once

#include "platform/physics/PhysicsRecords.h"

#include <set>
#include <vector>

namespace ts {
class World;
}

namespace ts::physics {

class Contacts {
public:
    explicit Contacts(World& world) : world_(world) {}

    // After a sub-step: the touching pairs of the dispatcher's manifolds.
    void collect(btCollisionDispatcher& dispatcher);
    // After the frame's step: onCollision for each contact that began. A frame too short for
    // a sub-step changes nothing.
    void deliver();
    // A body or a collider left: what it touched is forgotten.
    void bodyLeft(std::uint64_t bodyUid);
    void colliderLeft(std::uint64_t colliderUid);
    void clear();

private:
    struct Contact {
        PairKey key;  // (body, other collider)
        Ref<Rigidbody> body;
        Ref<GameObject> other;
        Vec3 point;
    };
    void note(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt, int otherIndex);

    World& world_;
    bool collected_ = false;  // since the last delivery
    std::set<PairKey> now_;
    std::vector<Contact> found_;  // this frame's, in the order seen
    std::set<PairKey> before_;
};

}  // namespace ts::physics
