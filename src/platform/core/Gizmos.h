// Editor-view markers: what a component's gizmo step draws (spheres, wire boxes, lines),
// recorded as shapes for the debug overlay and for tests.
#pragma once

#include "platform/core/Math.h"

#include <vector>

namespace ts {

class Gizmos {
public:
    enum class Shape { Sphere, WireSphere, WireBox, Line };
    struct Item {
        Shape shape;
        Color color;
        Vec3 a;  // centre, or line start
        Vec3 b;  // box size, or line end
        float radius = 0;
    };

    Color color{1, 1, 1, 1};
    void drawSphere(const Vec3& c, float r) { items.push_back({Shape::Sphere, color, c, {}, r}); }
    void drawWireSphere(const Vec3& c, float r) { items.push_back({Shape::WireSphere, color, c, {}, r}); }
    void drawWireCube(const Vec3& c, const Vec3& size) { items.push_back({Shape::WireBox, color, c, size}); }
    void drawLine(const Vec3& from, const Vec3& to) { items.push_back({Shape::Line, color, from, to}); }

    std::vector<Item> items;
};

}  // namespace ts
