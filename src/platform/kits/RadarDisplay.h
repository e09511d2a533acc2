// RadarDisplay: the tank kit's radar, drawn around a centre object; the battle enables it
// while the battle runs and disables it while paused or over. While enabled it keeps the
// blips of the tagged objects within range, placed relative to the centre's heading, for the
// screen, which it draws as a screen overlay: a disc with a ring, half-range ring and cross,
// the blips, and the centre as a triangle heading up. Disabled it shows nothing and keeps no
// blips.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/render/ScreenOverlay.h"

#include <vector>

namespace ts {

inline constexpr Color kRadarBlip{1, 0.25f, 0.2f, 1};

class RadarDisplay : public ScreenOverlay {
    TS_COMPONENT(RadarDisplay)
    float range = 60;  // world units shown from the centre to the edge
    std::string targetTag = "Enemy";
    Ref<GameObject> centre;        // set by the player's controller
    float refreshInterval = 0.1f;  // seconds between two scans of the scene
    // Where the radar's middle is drawn and its size, in pixels on a screen whose shorter side
    // is 720: both follow that side, as the widgets do.
    Vec2 screenPosition{110, 110};  // from the top left
    float screenRadius = 100;

    void describe(Fields& f) override {
        f("range", range);
        f("targetTag", targetTag);
        f.state("centre", centre);
        f("refreshInterval", refreshInterval);
        f("screenPosition", screenPosition);
        f("screenRadius", screenRadius);
    }

    struct Blip {
        Ref<GameObject> object;
        // Relative to the centre, in units of the range: x to the right, y ahead; length <= 1.
        Vec2 position{0, 0};
        float distance = 0;  // world units on the ground
    };

    void setCentre(GameObject* obj) { centre = obj; }
    // Drawn only while enabled on an active object, around a centre that exists.
    bool shown() const { return isActiveAndEnabled() && centre.get() != nullptr; }
    // The blips of the last scan; empty while not shown.
    const std::vector<Blip>& blips() const { return blips_; }
    // A blip's place on screen, in pixels for a 720-pixel shorter side.
    Vec2 blipScreenPosition(const Blip& b) const {
        return {screenPosition.x + b.position.x * screenRadius, screenPosition.y - b.position.y * screenRadius};
    }
    // Scans the scene now.
    void refresh();

    void drawOverlay(Vec2 screen, ScreenShapes& out) const override;

    void lateUpdate() override;
    void onDisable() override { blips_.clear(); }

private:
    std::vector<Blip> blips_;
    double nextScan_ = 0;
};

}  // namespace ts
