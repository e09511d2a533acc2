// Camera: a view into the scene from its object's transform. The renderer draws with the
// enabled camera of the highest depth.
#pragma once

#include "platform/core/Component.h"

namespace ts {

class Camera : public Component {
    TS_COMPONENT(Camera)
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    void describe(Fields& f) override {
        f("fieldOfView", fieldOfView);
        f("nearClip", nearClip);
        f("farClip", farClip);
        f("depth", depth);
    }
};

}  // namespace ts
