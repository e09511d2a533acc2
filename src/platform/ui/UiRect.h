// UiRect: the layout of one widget object inside its parent's rectangle: anchors (fractions
// of the parent), the pivot (fraction of its own rectangle), the pivot's offset from the
// anchors and the size added to the anchors' span, both in canvas units (see Layout.h).
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Layout.h"

namespace ts {

class UiRect : public Component {
    TS_COMPONENT(UiRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Anchors at the parent's corners and no offsets: fill the parent.
    void stretch();
    std::optional<Rect> screenRect(Vec2 screenSize) const;

    void describe(Fields& f) override;
};

}  // namespace ts
