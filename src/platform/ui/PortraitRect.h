// PortraitRect: the layout an object takes instead of its UiRect while the screen is taller
// than it is wide, for the few widgets a phone held upright needs elsewhere (a row that
// becomes a column, a side panel that moves below). Same fields as UiRect; an object without
// one keeps its UiRect on every screen.
#pragma once

#include "platform/ui/UiRect.h"

namespace ts {

class PortraitRect : public UiRect {
    TS_COMPONENT(PortraitRect)
};

}  // namespace ts
