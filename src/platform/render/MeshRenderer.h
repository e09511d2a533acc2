// MeshRenderer: draws one generated low-poly shape on its object - the kind ("box",
// "cylinder", "sphere", "capsule", "plane", "cone"), its size in the object's space, an
// offset of its centre, a material colour (alpha below 1 is see-through), an emissive colour
// added after lighting, and whether it casts a blob shadow. Models are objects built from
// several of these, usually on child objects.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Mesh.h"

#include <glm/mat4x4.hpp>
#include <string>

namespace ts {

class MeshRenderer : public Component {
    TS_COMPONENT(MeshRenderer)
public:
    std::string mesh = "box";
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};
    Color color{0.8f, 0.8f, 0.8f, 1};
    Color emissive{0, 0, 0, 1};
    bool castShadow = true;

    // The shape `mesh` names; an unknown name draws a box, and is reported in the log once
    // (when the renderer wakes, or when it is first drawn with that name).
    PrimitiveKind kind() const;
    void setKind(PrimitiveKind k) { mesh = primitiveName(k); }
    // From the unit mesh to the world for an object at that world position, rotation and
    // scale: the pose and scale, then the centre, then the size.
    glm::mat4 meshMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) const;

    void awake() override;
    void describe(Fields& f) override;

private:
    mutable std::string parsedName_ = "box";
    mutable PrimitiveKind parsedKind_ = PrimitiveKind::Box;
};

}  // namespace ts
