// Screen rectangles of the widgets. Everything is in screen pixels with the origin at the
// top-left corner and y growing downwards, anchors and pivots included ((0, 0) is a parent's
// top-left, (1, 1) its bottom-right). A Canvas covers the whole screen; each object below it
// is laid out inside its parent's rectangle by its UiRect (its PortraitRect on a screen
// taller than wide), or fills it when it has none.
#pragma once

#include "platform/core/Math.h"

#include <optional>

namespace ts {

class GameObject;
class UiRect;

struct Rect {
    Vec2 min{0, 0};  // top-left corner
    Vec2 size{0, 0};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    // Left and top edges belong to the rectangle, right and bottom ones do not, so two
    // rectangles that share an edge never both hold a point on it.
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y; }
    bool operator==(const Rect&) const = default;
};

// The layout an object follows on a screen of that size: its PortraitRect while the screen
// is taller than wide, else its UiRect; null when it has neither (it fills its parent).
const UiRect* layoutOf(const GameObject& obj, Vec2 screenSize);
// Whether a screen of that size is held upright.
inline bool isPortrait(Vec2 screenSize) { return screenSize.y > screenSize.x; }

// The rectangle of an object laid out by `layout` (none: fill the parent) inside `parent`;
// `scale` turns the layout's canvas units (positions, sizes) into screen pixels.
Rect layoutRect(const Rect& parent, const UiRect* layout, float scale);

// Screen pixels per canvas unit for the canvas the object is below (1 when there is none).
float canvasScale(const GameObject& obj, Vec2 screenSize);

// The pixel rectangle of an object for a screen of that size, or nothing when the object
// is not below a Canvas (it is not on screen then).
std::optional<Rect> screenRect(const GameObject& obj, Vec2 screenSize);

}  // namespace ts
