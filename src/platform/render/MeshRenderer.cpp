// MeshRenderer: its fields, the shape lookup and its world matrix.
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <glm/gtc/quaternion.hpp>

namespace ts {

TS_REGISTER(MeshRenderer, Component) {
    // Lets buttons and delayed calls show and hide a part of a model.
    ops("setEnabled", &MeshRenderer::setEnabled);
}

void MeshRenderer::describe(Fields& f) {
    f("mesh", mesh);
    f("size", size);
    f("center", center);
    f("color", color);
    f("emissive", emissive);
    f("castShadow", castShadow);
}

PrimitiveKind MeshRenderer::kind() const {
    if (mesh == parsedName_) return parsedKind_;
    parsedName_ = mesh;
    auto k = primitiveFromName(mesh);
    parsedKind_ = k.value_or(PrimitiveKind::Box);
    if (!k)
        gameObject().world().log().write("MeshRenderer " + gameObject().path() + ": unknown mesh \"" + mesh +
                                         "\" (box, cylinder, sphere, capsule, plane, cone); drawn as a box");
    return parsedKind_;
}

void MeshRenderer::awake() { kind(); }

// translate(position) * rotate * scale(scale) * translate(center) * scale(size), written out.
glm::mat4 MeshRenderer::meshMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) const {
    glm::mat3 r = glm::mat3_cast(rotation);
    Vec3 s = scale * size;
    glm::mat4 m;
    m[0] = glm::vec4(r[0] * s.x, 0);
    m[1] = glm::vec4(r[1] * s.y, 0);
    m[2] = glm::vec4(r[2] * s.z, 0);
    m[3] = glm::vec4(position + r * (scale * center), 1);
    return m;
}

}  // namespace ts
