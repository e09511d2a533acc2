// Generated meshes: counts, unit normals, closed surfaces wound the way their normals face,
// the unit bounds every shape fills, and capsules whose round ends stay round when stretched.
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace ts::test {
namespace {

// Checks the meshes that generateMesh builds and the keys that meshKeyFor picks for a size. The
// shape tests walk the table kShapes and generate each mesh afresh from its key, so they share
// only constant data and can run in any order. They compare counts, normals against winding, edges
// and bounds. The capsule test goes from a size through meshKeyFor to the mesh and stretches the
// vertices to that size; the key tests generate no mesh.
struct Shape {
    MeshKey key;
    std::size_t vertices, indices;
    bool closed;
};

// Indices come three to a triangle: the box has 6 faces of 4 vertices and 2 triangles, so 24 and
// 36. Capsules 20 and 100 have equal counts, so a longer one moves vertices and adds none.
const Shape kShapes[] = {
    {{PrimitiveKind::Box, 0}, 24, 36, true},
    {{PrimitiveKind::Plane, 0}, 4, 6, false},
    {{PrimitiveKind::Sphere, 0}, 91, 360, true},
    {{PrimitiveKind::Cylinder, 0}, 52, 144, true},
    {{PrimitiveKind::Cone, 0}, 39, 72, true},
    {{PrimitiveKind::Capsule, 10}, 91, 360, true},  // a ball: no straight part
    {{PrimitiveKind::Capsule, 20}, 104, 432, true},
    {{PrimitiveKind::Capsule, 100}, 104, 432, true},
};

std::string label(const MeshKey& k) { return std::string(primitiveName(k.kind)) + "/" + std::to_string(k.variant); }

using Point = std::tuple<long, long, long>;
// Rounds to steps of 1e-4 (0.49999 and 0.5 both give 5000), so that vertices at one place compare
// equal and can key a map.
Point quantised(const Vec3& p) { return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)}; }

TEST(MeshGeneration, CountsOfEveryShape) {
    for (const Shape& s : kShapes) {
        MeshData m = generateMesh(s.key);
        EXPECT_EQ(m.vertices.size(), s.vertices) << label(s.key);
        EXPECT_EQ(m.indices.size(), s.indices) << label(s.key);
        for (auto i : m.indices) ASSERT_LT(i, m.vertices.size()) << label(s.key);
    }
}

TEST(MeshGeneration, NormalsAreUnitAndTrianglesFaceThem) {
    for (const Shape& s : kShapes) {
        MeshData m = generateMesh(s.key);
        for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-5f) << label(s.key);
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                             &c = m.vertices[m.indices[i + 2]];
            // The cross product points to the side from which a, b, c run counterclockwise, and
            // its length is twice the area, so a collapsed triangle gives about 0.
            Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_GT(glm::length(n), 1e-6f) << label(s.key) << ": a degenerate triangle at " << i;
            EXPECT_GT(glm::dot(n, a.normal + b.normal + c.normal), 0) << label(s.key) << ": triangle " << i / 3;
        }
    }
}

// Every edge of a closed surface is used once in each direction: nothing is open, and
// neighbouring triangles agree on which side is outside.
TEST(MeshGeneration, SolidsAreClosedAndConsistentlyWound) {
    for (const Shape& s : kShapes) {
        if (!s.closed) continue;
        MeshData m = generateMesh(s.key);
        // Keyed by place, not by index: the box has 24 vertices for 8 corners, so faces that meet
        // at an edge use different indices for it.
        std::map<std::pair<Point, Point>, int> directed;
        for (std::size_t i = 0; i < m.indices.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                Point from = quantised(m.vertices[m.indices[i + static_cast<std::size_t>(e)]].position);
                Point to = quantised(m.vertices[m.indices[i + static_cast<std::size_t>((e + 1) % 3)]].position);
                ++directed[{from, to}];
            }
        int bad = 0;
        for (auto& [edge, count] : directed) {
            auto back = directed.find({edge.second, edge.first});
            // Two neighbours wound against each other would both run from A to B: that count is 2
            // and B to A is missing.
            if (count != 1 || back == directed.end() || back->second != 1) ++bad;
        }
        EXPECT_EQ(bad, 0) << label(s.key);
    }
}

TEST(MeshGeneration, EveryShapeFillsTheUnitBox) {
    for (const Shape& s : kShapes) {
        MeshData m = generateMesh(s.key);
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        // The plane is flat at y = 0, so both its y bounds are 0.
        float height = s.key.kind == PrimitiveKind::Plane ? 0.f : 0.5f;
        EXPECT_NEAR(lo.x, -0.5f, 1e-4f) << label(s.key);
        EXPECT_NEAR(hi.x, 0.5f, 1e-4f) << label(s.key);
        EXPECT_NEAR(lo.z, -0.5f, 1e-4f) << label(s.key);
        EXPECT_NEAR(hi.z, 0.5f, 1e-4f) << label(s.key);
        EXPECT_NEAR(lo.y, -height, 1e-4f) << label(s.key);
        EXPECT_NEAR(hi.y, height, 1e-4f) << label(s.key);
    }
}

TEST(MeshGeneration, PlaneFacesUp) {
    MeshData m = generateMesh({PrimitiveKind::Plane, 0});
    for (const MeshVertex& v : m.vertices) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
}

// A capsule of diameter 1 and height 3 drawn from its variant: the ends are half spheres of
// radius 0.5 around (0, +-1, 0), with normals pointing away from those centres.
TEST(MeshGeneration, StretchedCapsuleKeepsRoundEnds) {
    const Vec3 size{1, 3, 1};
    MeshKey key = meshKeyFor(PrimitiveKind::Capsule, size);
    ASSERT_EQ(key.variant, 30);
    MeshData m = generateMesh(key);
    for (const MeshVertex& v : m.vertices) {
        Vec3 p = v.position * size;
        Vec3 n = glm::normalize(v.normal / size);  // normals take the inverse stretch
        // How far the point lies beyond the straight part, which ends at half the height less the
        // radius: 1.5 - 0.5 = 1.
        float end = std::abs(p.y) - 1;
        if (end > 1e-4f) {
            Vec3 centre{0, p.y > 0 ? 1.f : -1.f, 0};
            EXPECT_NEAR(glm::length(p - centre), 0.5f, 1e-4f);
            EXPECT_GT(glm::dot(n, glm::normalize(p - centre)), 0.9999f);
        } else {
            EXPECT_NEAR(glm::length(Vec2(p.x, p.z)), 0.5f, 1e-4f);
            EXPECT_NEAR(n.y, 0, 1e-4f);
        }
    }
}

TEST(MeshKeys, CapsuleVariantFollowsItsProportions) {
    struct Case {
        Vec3 size;
        int variant;
    };
    // The variant is ten times the height over the wider of x and z, held between 10 and 100: {2,
    // 3, 1} gives 15, and {1, 50, 1} gives 500, cut to 100.
    const Case cases[] = {
        {{1, 2, 1}, 20},   {{0.5f, 1, 0.5f}, 20}, {{2, 1, 2}, 10},    // flatter than a ball: a ball
        {{1, 50, 1}, 100}, {{0, 1, 0}, 10},       {{1, NAN, 1}, 10},  // nothing to go by
        {{2, 3, 1}, 15},                                              // the wider side counts
    };
    for (const Case& c : cases) EXPECT_EQ(meshKeyFor(PrimitiveKind::Capsule, c.size).variant, c.variant);
    EXPECT_EQ(meshKeyFor(PrimitiveKind::Box, {1, 9, 1}).variant, 0);
}

TEST(MeshKeys, NamesReadBack) {
    for (int i = 0; i < kPrimitiveKindCount; ++i) {
        // The cast relies on the kinds being numbered from 0 without gaps.
        auto k = static_cast<PrimitiveKind>(i);
        EXPECT_EQ(primitiveFromName(primitiveName(k)), k);
    }
    EXPECT_FALSE(primitiveFromName("cube").has_value());
    EXPECT_FALSE(primitiveFromName("Box").has_value());
}

}  // namespace
}  // namespace ts::test
