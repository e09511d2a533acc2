// MeshCollider: a static triangle mesh in its object's local space (three indices per
// triangle). It is always static geometry, or moving static geometry when its object moves;
// under a Rigidbody it follows the object but is not part of the body and never blocks it.
// The geometry is read when the collider registers; change it later through setMesh.
#pragma once

#include "platform/physics/Collider.h"

namespace ts {

class MeshCollider : public Collider {
    TS_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> vertices;
    std::vector<int> indices;

    // Replaces the geometry; the physics service rebuilds the mesh at its next step.
    void setMesh(std::vector<Vec3> newVertices, std::vector<int> newIndices);

    ColliderShape shape() const override;
    void describe(Fields& f) override;

private:
    int version_ = 0;
};

}  // namespace ts
