// CapsuleCollider: a capsule along its object's local y axis around `center`; `height` is
// measured end to end, caps included (a height under twice the radius gives a sphere). The
// world y scale stretches the height, the larger of x and z scales the radius.
#pragma once

#include "platform/physics/Collider.h"

namespace ts {

class CapsuleCollider : public Collider {
    TS_COMPONENT(CapsuleCollider)
public:
    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;

    ColliderShape shape() const override;
    void describe(Fields& f) override;
};

}  // namespace ts
