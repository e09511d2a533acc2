// MeshCollider's fields and shape; the geometry version tells the service when to rebuild.
#include "platform/physics/MeshCollider.h"

namespace ts {

TS_REGISTER(MeshCollider, Collider) {}

void MeshCollider::describe(Fields& f) {
    Collider::describe(f);
    f("vertices", vertices);
    f("indices", indices);
}

void MeshCollider::setMesh(std::vector<Vec3> newVertices, std::vector<int> newIndices) {
    vertices = std::move(newVertices);
    indices = std::move(newIndices);
    ++version_;
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.vertices = &vertices;
    s.indices = &indices;
    s.meshVersion = version_;
    return s;
}

}  // namespace ts
