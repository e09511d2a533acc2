// ScreenOverlay: a component that draws flat shapes over the rendered scene - discs, rings,
// lines and triangles in screen pixels (origin top-left, y down) - without knowing what
// paints them. The World keeps a list of the enabled ones (world.enabled<ScreenOverlay>());
// the window asks each, in that order, for its shapes every frame after the widgets, so no
// scene search runs and the window knows no component that draws this way.
#pragma once

#include "platform/core/Component.h"

#include <vector>

namespace ts {

struct ScreenShape {
    enum class Kind { Disc, Ring, Line, Triangle };
    Kind kind = Kind::Disc;
    Vec2 a{0, 0};         // a disc's or ring's centre, a line's start, a triangle's corner
    Vec2 b{0, 0};         // a line's end, a triangle's corner
    Vec2 c{0, 0};         // a triangle's corner
    float radius = 0;     // discs and rings
    float thickness = 1;  // rings and lines, pixels
    Color color{1, 1, 1, 1};
    bool operator==(const ScreenShape&) const = default;
};

// One frame's shapes, in the order they are drawn (later ones over earlier ones).
class ScreenShapes {
public:
    void disc(Vec2 centre, float radius, Color c) {
        shapes.push_back({ScreenShape::Kind::Disc, centre, {}, {}, radius, 1, c});
    }
    void ring(Vec2 centre, float radius, Color c, float thickness) {
        shapes.push_back({ScreenShape::Kind::Ring, centre, {}, {}, radius, thickness, c});
    }
    void line(Vec2 from, Vec2 to, Color c, float thickness) {
        shapes.push_back({ScreenShape::Kind::Line, from, to, {}, 0, thickness, c});
    }
    void triangle(Vec2 p0, Vec2 p1, Vec2 p2, Color c) {
        shapes.push_back({ScreenShape::Kind::Triangle, p0, p1, p2, 0, 1, c});
    }

    std::vector<ScreenShape> shapes;
};

class ScreenOverlay : public Component {
    TS_COMPONENT(ScreenOverlay)
public:
    // Adds this frame's shapes for a screen of that size in pixels; nothing while there is
    // nothing to show.
    virtual void drawOverlay(Vec2 screen, ScreenShapes& out) const = 0;
};

}  // namespace ts
