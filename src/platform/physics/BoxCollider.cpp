// BoxCollider's fields and shape.
#include "platform/physics/BoxCollider.h"

namespace ts {

TS_REGISTER(BoxCollider, Collider) {}

void BoxCollider::describe(Fields& f) {
    // The base's isTrigger is described first, then the box's own fields.
    Collider::describe(f);
    f("center", center);
    f("size", size);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    // Radius, height and mesh pointers keep their defaults.
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

}  // namespace ts
