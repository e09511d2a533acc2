// CapsuleCollider's fields and shape.
#include "platform/physics/CapsuleCollider.h"

namespace ts {

TS_REGISTER(CapsuleCollider, Collider) {}

void CapsuleCollider::describe(Fields& f) {
    Collider::describe(f);
    f("center", center);
    f("radius", radius);
    f("height", height);
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    // The kind tells the reader which fields count; size keeps its default.
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    // Passed on unclamped, even when under twice the radius.
    s.height = height;
    return s;
}

}  // namespace ts
