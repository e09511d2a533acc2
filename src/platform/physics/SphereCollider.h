// SphereCollider: a sphere around `center` in its object's local space. Under a non-uniform
// world scale the largest axis scales the radius.
#pragma once

#include "platform/physics/Collider.h"

namespace ts {

class SphereCollider : public Collider {
    TS_COMPONENT(SphereCollider)
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;

    ColliderShape shape() const override;
    void describe(Fields& f) override;
};

}  // namespace ts
