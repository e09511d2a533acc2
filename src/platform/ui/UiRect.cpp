// UiRect fields.
#include "platform/ui/UiRect.h"

#include "platform/core/GameObject.h"

namespace ts {

// Registers the layout component and binds its fields.
TS_REGISTER(UiRect, Component) {}

void UiRect::describe(Fields& f) {
    f("anchorMin", anchorMin);
    f("anchorMax", anchorMax);
    f("pivot", pivot);
    f("anchoredPosition", anchoredPosition);
    f("sizeDelta", sizeDelta);
}

// The pivot keeps its value.
void UiRect::stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

// The ts:: prefix reaches the free function; a bare name would find this method itself.
std::optional<Rect> UiRect::screenRect(Vec2 screenSize) const { return ts::screenRect(gameObject(), screenSize); }

}  // namespace ts
