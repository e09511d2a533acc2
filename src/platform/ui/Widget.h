// Widget: the base of the visible widget components (Text, Image, Slider, Button). A widget
// takes its rectangle from its object's UiRect; panels are plain objects shown and hidden
// with setActive.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Layout.h"

namespace ts {

class Widget : public Component {
    TS_COMPONENT(Widget)
public:
    std::optional<Rect> screenRect(Vec2 screenSize) const;

protected:
    Widget() = default;
};

}  // namespace ts
