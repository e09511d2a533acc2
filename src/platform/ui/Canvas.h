// Canvas: the root of a widget tree. It covers the whole screen and scales its widgets from
// the reference resolution they were laid out for to the actual screen, blending the width
// and height ratios (0: follow the width, 1: follow the height), or, with
// matchShorterSide, by the ratio of the screen's shorter side to the reference's shorter
// side, so that a layout keeps its size on a wide, a square and a portrait screen alike.
// Canvases with a higher sortOrder lie on top of lower ones.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Layout.h"

namespace ts {

class Canvas : public Component {
    TS_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    bool matchShorterSide = false;
    int sortOrder = 0;

    // Screen pixels per canvas unit for a screen of that size.
    float scaleFactor(Vec2 screenSize) const;
    Rect rootRect(Vec2 screenSize) const { return {{0, 0}, screenSize}; }

    void describe(Fields& f) override;
};

}  // namespace ts
