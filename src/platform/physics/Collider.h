// Collider: the base of every collision shape on an object. It owns the trigger flag and the
// hand-over to the physics service: it registers when enabled and leaves when disabled or
// destroyed. The shape itself (centre, size, radius...) is described by the subclasses, in
// the object's local space; the service scales it with the object's world scale.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

namespace ts {

// A collider's shape as the physics service reads it. Lengths are local units, before the
// object's world scale is applied.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};                           // box: full edge lengths
    float radius = 0.5f;                          // sphere, capsule
    float height = 2;                             // capsule: end to end along local y, caps included
    const std::vector<Vec3>* vertices = nullptr;  // mesh
    const std::vector<int>* indices = nullptr;    // mesh: three per triangle
    int meshVersion = 0;                          // mesh: bumped when the geometry is replaced
};

class Collider : public Component {
    TS_COMPONENT(Collider)
public:
    // A trigger reports overlaps (onTriggerEnter/onTriggerExit) and never blocks anything;
    // ray casts and sphere overlaps do not see it.
    bool isTrigger = false;

    virtual ColliderShape shape() const = 0;

    void describe(Fields& f) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

}  // namespace ts
