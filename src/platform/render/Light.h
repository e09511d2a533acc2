// Light: the scene's directional light (the sun). It shines along its object's forward
// direction with a colour and an intensity; the renderer uses the first enabled one in scene
// order, together with the ambient light of RenderSettings.
#pragma once

#include "platform/core/Component.h"

namespace ts {

class Light : public Component {
    TS_COMPONENT(Light)
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;

    // The way the light travels, in world space (unit length).
    Vec3 direction() const;

    void describe(Fields& f) override;
};

}  // namespace ts
