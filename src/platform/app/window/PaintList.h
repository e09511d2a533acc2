// PaintList: the 2D drawing of one frame - widgets, HUD extras, touch controls, adverts and
// the debug overlay - as a list of simple shapes and text in screen pixels (origin top-left,
// y down). The painters fill it without knowing how it is drawn; the Dear ImGui back end
// draws it, and tests read it. TextMetrics measures text for layout.
#pragma once

#include "platform/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace ts {

struct PaintCommand {
    enum class Kind { Rect, RectOutline, Gradient, Circle, Ring, Arc, Triangle, Line, Text };
    Kind kind = Kind::Rect;
    Vec2 a{0, 0};  // rect min, circle and arc centre, line start, triangle corner, text top-left
    Vec2 b{0, 0};  // rect max, line end, triangle corner; b.x is a circle's or an arc's radius
    Vec2 c{0, 0};  // triangle corner; an arc's start and end angles (radians, clockwise on screen from +x)
    Color color{1, 1, 1, 1};
    Color colors[4]{};    // a gradient's corners: top-left, top-right, bottom-right, bottom-left
    float rounding = 0;   // rects
    float thickness = 1;  // outlines, rings, lines
    float fontSize = 14;  // text, pixels
    std::string text;
};

class PaintList {
public:
    void rect(Vec2 min, Vec2 max, Color c, float rounding = 0);
    void rectOutline(Vec2 min, Vec2 max, Color c, float thickness = 1, float rounding = 0);
    void gradient(Vec2 min, Vec2 max, Color topLeft, Color topRight, Color bottomRight, Color bottomLeft);
    void circle(Vec2 centre, float radius, Color c);
    void ring(Vec2 centre, float radius, Color c, float thickness = 2);
    // A stroked part of a circle from angle `from` to `to` (radians, clockwise on screen from +x).
    void arc(Vec2 centre, float radius, float from, float to, Color c, float thickness = 2);
    void triangle(Vec2 p0, Vec2 p1, Vec2 p2, Color c);
    void line(Vec2 from, Vec2 to, Color c, float thickness = 1);
    void text(Vec2 topLeft, float size, Color c, std::string s);

    std::vector<PaintCommand> commands;
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width and height of one line of text at a font size (pixels).
    virtual Vec2 measure(std::string_view text, float size) const = 0;
    // Splits text into lines no wider than `width` where it can (at spaces; a word wider
    // than the width keeps a line of its own), and at every line break.
    std::vector<std::string> wrap(std::string_view text, float size, float width) const;
};

}  // namespace ts
