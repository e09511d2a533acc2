// Camera registration.
#include "platform/render/Camera.h"

namespace ts {
TS_REGISTER(Camera, Component) {}
}  // namespace ts
