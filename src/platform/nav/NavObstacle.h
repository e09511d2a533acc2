// NavObstacle: marks a box (walls, buildings, rocks) whose footprint the navigation mesh
// leaves out: `size` centred at `center` in the object's local space, placed by the
// object's transform. Only obstacles on objects active in the scene are baked.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace ts {

class NavObstacle : public Component {
    TS_COMPONENT(NavObstacle)
public:
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};

    void describe(Fields& f) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace ts
