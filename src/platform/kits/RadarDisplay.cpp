// RadarDisplay registration.
#include "platform/kits/RadarDisplay.h"

namespace ts {
TS_REGISTER(RadarDisplay, Component) {}
}  // namespace ts
