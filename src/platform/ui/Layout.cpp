// The layout arithmetic shared by drawing and hit testing: a rectangle inside its parent's,
// and an object's rectangle found by walking down from its canvas.
#include "platform/ui/Layout.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PortraitRect.h"
#include "platform/ui/UiRect.h"

#include <vector>

namespace ts {

// PortraitRect is itself a UiRect, so it has to be tested first; otherwise a wide screen could
// take it as the plain layout. On a tall screen it wins wherever it stands among the components;
// among plain UiRects the first one wins.
const UiRect* layoutOf(const GameObject& obj, Vec2 screenSize) {
    const UiRect* plain = nullptr;
    const bool portrait = isPortrait(screenSize);
    for (auto& c : obj.components()) {
        if (auto* p = dynamic_cast<const PortraitRect*>(c.get())) {
            if (portrait) return p;
        } else if (auto* r = dynamic_cast<const UiRect*>(c.get()); r && !plain) {
            plain = r;
        }
    }
    return plain;
}

Rect layoutRect(const Rect& parent, const UiRect* layout, float scale) {
    if (!layout) return parent;
    Vec2 lo = parent.min + layout->anchorMin * parent.size;
    Vec2 hi = parent.min + layout->anchorMax * parent.size;
    Rect r;
    // With a 1000x500 parent at the origin, anchors and pivot all (0.5, 0.5), sizeDelta (200, 100)
    // and scale 1, lo and hi meet at (500, 250), the size is 200x100 and min becomes (400, 200).
    r.size = (hi - lo) + layout->sizeDelta * scale;
    Vec2 pivotAt = lo + (hi - lo) * layout->pivot + layout->anchoredPosition * scale;
    r.min = pivotAt - r.size * layout->pivot;
    return r;
}

float canvasScale(const GameObject& obj, Vec2 screenSize) {
    for (const GameObject* o = &obj; o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>()) return c->scaleFactor(screenSize);
    return 1;
}

std::optional<Rect> screenRect(const GameObject& obj, Vec2 screenSize) {
    // The path from the nearest Canvas down to the object.
    std::vector<const GameObject*> chain;
    const GameObject* o = &obj;
    const Canvas* canvas = nullptr;
    for (; o; o = o->parent()) {
        // Stops before adding the canvas's own object, so a UiRect on it has no effect and its
        // rectangle is the whole screen.
        if ((canvas = o->getComponent<Canvas>())) break;
        chain.push_back(o);
    }
    if (!canvas) return std::nullopt;
    float scale = canvas->scaleFactor(screenSize);
    Rect r = canvas->rootRect(screenSize);
    // The chain was gathered from the object upwards, so it is walked backwards: each rectangle
    // needs its parent's first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = layoutRect(r, layoutOf(**it, screenSize), scale);
    return r;
}

}  // namespace ts
