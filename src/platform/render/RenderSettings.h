// The scene-wide look: the sky material and the fog colour the battle picks per
// environment, the ambient light and the darkness of blob shadows. One per World; the
// renderer reads it every frame. It belongs to the scene: each scene load starts from the
// default look, so a battle's desert sky does not follow the player back to the menu.
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/World.h"

#include <string>

namespace ts {

// A sky: a vertical gradient from the horizon to the zenith (what the renderer draws).
struct SkyMaterial {
    std::string name;
    Color zenith{0.35f, 0.55f, 0.85f, 1};
    Color horizon{0.8f, 0.85f, 0.9f, 1};
    Color ground{0.4f, 0.38f, 0.35f, 1};
    void describe(Fields& f) {
        f("name", name);
        f("zenith", zenith);
        f("horizon", horizon);
        f("ground", ground);
    }
    bool operator==(const SkyMaterial&) const = default;
};

struct SceneLook {
    SkyMaterial skybox;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    bool fog = true;
    float fogDensity = 0.01f;
    Color ambient{0.45f, 0.45f, 0.5f, 1};
    float shadowStrength = 0.5f;  // 0: no blob shadows, 1: black under the caster
};

class RenderSettings : public Service, public SceneLook {
public:
    explicit RenderSettings(World&) {}
    // Before the new scene's first start, where the battle picks its environment's look.
    void sceneLoaded() override { static_cast<SceneLook&>(*this) = SceneLook{}; }
};

}  // namespace ts
