// SphereCollider's fields and shape.
#include "platform/physics/SphereCollider.h"

namespace ts {

// Adds a centre and radius to the fields of Collider and passes both on, in local units and
// unscaled, as a Sphere shape.
TS_REGISTER(SphereCollider, Collider) {}

void SphereCollider::describe(Fields& f) {
    Collider::describe(f);
    f("center", center);
    f("radius", radius);
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

}  // namespace ts
