// Light: fields and direction.
#include "platform/render/Light.h"

#include "platform/core/GameObject.h"

namespace ts {

// Registers the light and its fields, and derives its direction from the object's transform on
// each call, storing none.
TS_REGISTER(Light, Component) { ops("setEnabled", &Light::setEnabled); }

void Light::describe(Fields& f) {
    f("color", color);
    f("intensity", intensity);
}

Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

}  // namespace ts
