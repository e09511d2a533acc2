// PortraitRect registration; its fields are UiRect's.
#include "platform/ui/PortraitRect.h"

namespace ts {

TS_REGISTER(PortraitRect, UiRect) {}

}  // namespace ts
