// ScreenOverlay: the base type, with the World's list of its enabled components.
#include "platform/render/ScreenOverlay.h"

namespace ts {

TS_REGISTER(ScreenOverlay, Component) { ops.listEnabled(); }

}  // namespace ts
