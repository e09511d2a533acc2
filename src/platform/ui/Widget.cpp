// Widget base registration and its rectangle.
#include "platform/ui/Widget.h"

#include "platform/core/GameObject.h"

namespace ts {

TS_REGISTER(Widget, Component) {}

std::optional<Rect> Widget::screenRect(Vec2 screenSize) const { return ts::screenRect(gameObject(), screenSize); }

}  // namespace ts
