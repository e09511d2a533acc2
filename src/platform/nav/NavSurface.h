// NavSurface: marks walkable ground for the navigation mesh. A box of `size` centred at
// `center` in the object's local space, placed by the object's transform; its top face is
// the ground agents walk on. Only surfaces on objects active in the scene are baked.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace ts {

class NavSurface : public Component {
    TS_COMPONENT(NavSurface)
public:
    Vec3 center{0, 0, 0};
    Vec3 size{10, 1, 10};

    void describe(Fields& f) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace ts
