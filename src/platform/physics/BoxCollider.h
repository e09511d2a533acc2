// BoxCollider: an axis-aligned box in its object's local space (so it turns with the object),
// `size` full edge lengths around `center`.
#pragma once

#include "platform/physics/Collider.h"

namespace ts {

class BoxCollider : public Collider {
    TS_COMPONENT(BoxCollider)
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};

    ColliderShape shape() const override;
    void describe(Fields& f) override;
};

}  // namespace ts
