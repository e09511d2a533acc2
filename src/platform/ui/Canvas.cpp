// Canvas scaling: a geometric blend of the width and height ratios, so a screen twice as
// wide and half as high keeps the scale at 1 with the default blend.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace ts {

TS_REGISTER(Canvas, Component) {}

void Canvas::describe(Fields& f) {
    f("referenceResolution", referenceResolution);
    f("matchWidthOrHeight", matchWidthOrHeight);
    f("matchShorterSide", matchShorterSide);
    f("sortOrder", sortOrder);
}

float Canvas::scaleFactor(Vec2 screenSize) const {
    auto usable = [](float v) { return std::isfinite(v) && v > 0; };
    if (!usable(referenceResolution.x) || !usable(referenceResolution.y) || !usable(screenSize.x) ||
        !usable(screenSize.y))
        return 1;
    if (matchShorterSide)
        return std::min(screenSize.x, screenSize.y) / std::min(referenceResolution.x, referenceResolution.y);
    float m = std::isfinite(matchWidthOrHeight) ? math::clamp01(matchWidthOrHeight) : 0.5f;
    float w = std::log2(screenSize.x / referenceResolution.x);
    float h = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(w + (h - w) * m);
}

}  // namespace ts
