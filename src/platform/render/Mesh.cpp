// Mesh generation. Round shapes are lathed: a profile of (radius, height, normal) points
// revolved about the y axis, with a duplicated seam so every ring closes. Flat faces get
// their own vertices so that edges stay sharp.
#include "platform/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ts {

namespace {

constexpr float kPi = 3.14159265358979f;

struct ProfilePoint {
    float r, y;    // radius and height
    float nr, ny;  // normal in the (radial, up) plane
};

class Builder {
public:
    explicit Builder(MeshData& m) : m_(m) {}

    std::uint16_t vertex(const Vec3& p, const Vec3& n) {
        m_.vertices.push_back({p, glm::normalize(n)});
        return static_cast<std::uint16_t>(m_.vertices.size() - 1);
    }
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) { m_.indices.insert(m_.indices.end(), {a, b, c}); }

    // A flat rectangle centred at `c` spanning u and v, facing `n`.
    void quad(const Vec3& c, const Vec3& u, const Vec3& v, const Vec3& n) {
        auto a = vertex(c - u * 0.5f - v * 0.5f, n);
        auto b = vertex(c + u * 0.5f - v * 0.5f, n);
        auto d = vertex(c + u * 0.5f + v * 0.5f, n);
        auto e = vertex(c - u * 0.5f + v * 0.5f, n);
        triangle(a, b, d);
        triangle(a, d, e);
    }

    // Revolves a profile (top to bottom) about the y axis.
    void lathe(const std::vector<ProfilePoint>& profile) {
        const int s = mesh::kSegments;
        auto base = static_cast<std::uint16_t>(m_.vertices.size());
        for (const ProfilePoint& p : profile) {
            for (int j = 0; j <= s; ++j) {
                float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(s);
                float c = std::cos(phi), sn = std::sin(phi);
                vertex({p.r * c, p.y, p.r * sn}, {p.nr * c, p.ny, p.nr * sn});
            }
        }
        auto at = [&](std::size_t k, int j) {
            return static_cast<std::uint16_t>(base + k * (s + 1) + static_cast<std::size_t>(j));
        };
        for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
            bool topPole = profile[k].r == 0, bottomPole = profile[k + 1].r == 0;
            for (int j = 0; j < s; ++j) {
                auto a = at(k, j), b = at(k + 1, j), c = at(k + 1, j + 1), d = at(k, j + 1);
                if (topPole) {
                    triangle(a, b, c);
                } else if (bottomPole) {
                    triangle(a, b, d);
                } else {
                    triangle(a, b, c);
                    triangle(a, c, d);
                }
            }
        }
    }

    // A flat disc at height y facing up (+1) or down (-1).
    void disc(float y, float radius, float facing) {
        const int s = mesh::kSegments;
        Vec3 n{0, facing, 0};
        auto centre = vertex({0, y, 0}, n);
        auto first = static_cast<std::uint16_t>(m_.vertices.size());
        for (int j = 0; j < s; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(s);
            vertex({radius * std::cos(phi), y, radius * std::sin(phi)}, n);
        }
        for (int j = 0; j < s; ++j)
            triangle(centre, static_cast<std::uint16_t>(first + j), static_cast<std::uint16_t>(first + (j + 1) % s));
    }

    // Turns every triangle to face its vertices' normals.
    void orient() {
        auto& v = m_.vertices;
        for (std::size_t i = 0; i + 2 < m_.indices.size(); i += 3) {
            const Vec3& a = v[m_.indices[i]].position;
            const Vec3& b = v[m_.indices[i + 1]].position;
            const Vec3& c = v[m_.indices[i + 2]].position;
            Vec3 n = v[m_.indices[i]].normal + v[m_.indices[i + 1]].normal + v[m_.indices[i + 2]].normal;
            if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(m_.indices[i + 1], m_.indices[i + 2]);
        }
    }

private:
    MeshData& m_;
};

void makeBox(Builder& b) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // (normal, u, v) with cross(u, v) == normal
    const std::array<std::array<Vec3, 3>, 6> faces{{
        {x, y, z},
        {-x, z, y},
        {y, z, x},
        {-y, x, z},
        {z, x, y},
        {-z, y, x},
    }};
    for (auto& f : faces) b.quad(f[0] * 0.5f, f[1], f[2], f[0]);
}

void makeSphere(Builder& b) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= mesh::kSphereRings; ++i) {
        float t = kPi * static_cast<float>(i) / mesh::kSphereRings;
        float s = i == 0 || i == mesh::kSphereRings ? 0.f : std::sin(t);
        p.push_back({0.5f * s, 0.5f * std::cos(t), s, std::cos(t)});
    }
    b.lathe(p);
}

void makeCylinder(Builder& b) {
    b.lathe({{0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 0}});
    b.disc(0.5f, 0.5f, 1);
    b.disc(-0.5f, 0.5f, -1);
}

void makeCone(Builder& b) {
    // Slant normal of a cone of radius 0.5 and height 1.
    Vec2 n = glm::normalize(Vec2(1, 0.5f));
    b.lathe({{0, 0.5f, n.x, n.y}, {0.5f, -0.5f, n.x, n.y}});
    b.disc(-0.5f, 0.5f, -1);
}

// Built in true proportions (diameter 1, height `ratio`), then pressed into the unit box;
// normals are pressed with the inverse scale so that the instance's stretch restores them.
void makeCapsule(Builder& b, MeshData& m, int variant) {
    float ratio = static_cast<float>(variant) / 10.f;
    float half = (ratio - 1) / 2;  // half the length of the straight part
    std::vector<ProfilePoint> p;
    const int h = mesh::kCapRings;
    for (int i = 0; i <= h; ++i) {
        float t = 0.5f * kPi * static_cast<float>(i) / h;
        float s = i == 0 ? 0.f : std::sin(t);
        p.push_back({0.5f * s, half + 0.5f * std::cos(t), s, std::cos(t)});
    }
    for (int i = half > 0 ? 0 : 1; i <= h; ++i) {
        float t = 0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / h;
        float s = i == h ? 0.f : std::sin(t);
        p.push_back({0.5f * s, -half + 0.5f * std::cos(t), s, std::cos(t)});
    }
    std::size_t first = m.vertices.size();
    b.lathe(p);
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
        MeshVertex& v = m.vertices[i];
        v.position.y /= ratio;
        v.normal = glm::normalize(Vec3(v.normal.x, v.normal.y * ratio, v.normal.z));
    }
}

}  // namespace

const char* primitiveName(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::Box: return "box";
        case PrimitiveKind::Cylinder: return "cylinder";
        case PrimitiveKind::Sphere: return "sphere";
        case PrimitiveKind::Capsule: return "capsule";
        case PrimitiveKind::Plane: return "plane";
        case PrimitiveKind::Cone: return "cone";
    }
    return "box";
}

std::optional<PrimitiveKind> primitiveFromName(std::string_view name) {
    for (int i = 0; i < kPrimitiveKindCount; ++i) {
        auto k = static_cast<PrimitiveKind>(i);
        if (name == primitiveName(k)) return k;
    }
    return std::nullopt;
}

MeshKey meshKeyFor(PrimitiveKind kind, const Vec3& size) {
    if (kind != PrimitiveKind::Capsule) return {kind, 0};
    float width = std::max(std::abs(size.x), std::abs(size.z));
    float ratio = width > 0 ? std::abs(size.y) / width : 1.f;
    if (!std::isfinite(ratio)) ratio = 1;
    int tenths = static_cast<int>(std::lround(std::clamp(ratio, 1.f, mesh::kMaxCapsuleRatio / 10.f) * 10));
    return {kind, tenths};
}

MeshData generateMesh(const MeshKey& key) {
    MeshData m;
    Builder b(m);
    switch (key.kind) {
        case PrimitiveKind::Box: makeBox(b); break;
        case PrimitiveKind::Plane: b.quad({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}); break;
        case PrimitiveKind::Sphere: makeSphere(b); break;
        case PrimitiveKind::Cylinder: makeCylinder(b); break;
        case PrimitiveKind::Cone: makeCone(b); break;
        case PrimitiveKind::Capsule: makeCapsule(b, m, std::clamp(key.variant, 10, mesh::kMaxCapsuleRatio)); break;
    }
    b.orient();
    return m;
}

}  // namespace ts
