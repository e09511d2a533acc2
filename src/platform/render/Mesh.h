// Generated low-poly meshes: the primitive shapes that scenes build their models from. Each
// shape is made once at unit size (filling a 1 x 1 x 1 box centred on the origin; the plane
// is 1 x 1 in x-z, facing +y) and scaled per instance by its MeshRenderer's size.
#pragma once

#include "platform/core/Math.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ts {

enum class PrimitiveKind : int { Box, Cylinder, Sphere, Capsule, Plane, Cone };
inline constexpr int kPrimitiveKindCount = 6;

// "box", "cylinder", "sphere", "capsule", "plane", "cone".
const char* primitiveName(PrimitiveKind kind);
// The kind with exactly that (lower-case) name, if any.
std::optional<PrimitiveKind> primitiveFromName(std::string_view name);

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // unit length
};

// Triangles list; every triangle (a, b, c) satisfies dot(cross(b - a, c - a), normal) > 0.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// A shape and its variant. Scaling a capsule unevenly would squash its round ends, so
// capsules come in variants by their height to diameter ratio, in tenths (10: a sphere, 20:
// twice as high as wide, at most 100); the other shapes have variant 0.
struct MeshKey {
    PrimitiveKind kind = PrimitiveKind::Box;
    int variant = 0;
    auto operator<=>(const MeshKey&) const = default;
};

namespace mesh {
inline constexpr int kSegments = 12;    // around the y axis of round shapes
inline constexpr int kSphereRings = 6;  // from pole to pole
inline constexpr int kCapRings = 3;     // per round end of a capsule
inline constexpr int kMaxCapsuleRatio = 100;
}  // namespace mesh

// The mesh a renderer of that kind and size draws.
MeshKey meshKeyFor(PrimitiveKind kind, const Vec3& size);
MeshData generateMesh(const MeshKey& key);

}  // namespace ts
