// DangerHud: what the battle HUD shows of the danger around the player's vehicle.
// - A marker at the screen's edge for every landed bite, on the side it came from, fading
//   out over `MarkerTime`; each bite also shakes the tank camera a little.
// - A small health bar over each wounded enemy in view (nearest first, as many as there are
//   bars in the pool).
// The markers and bars are pools of widgets from the scene, laid out here every frame.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

#include <cstdint>
#include <vector>

class Ai_Damaged;
class TankController;
namespace ts {
struct View;
}

class DangerHud : public ts::Component {
    TS_COMPONENT(DangerHud)

    // Each marker: a UiRect anchored at the canvas's top-left, with an Image whose sprite is
    // set to the wedge pointing off the screen's nearest edge.
    std::vector<ts::Ref<ts::UiRect>> Markers;
    // Each bar: a UiRect anchored at the top-left whose first child carries the filled Image.
    std::vector<ts::Ref<ts::UiRect>> HealthBars;
    float MarkerTime = 1.5f;  // seconds a bite's marker stays
    float MarkerInset = 70;   // canvas units from the screen's edge
    float BiteShake = 0.35f;  // camera shake per bite, 0..1
    float BarRange = 60;      // wounded enemies farther than this from the vehicle get no bar

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

    // Marker slots in use (for tests): the world position each points at, and its age.
    struct Marker {
        ts::Vec3 from{0, 0, 0};
        float age = 1e9f;
    };
    const std::vector<Marker>& markers() const { return markers_; }
    int barsShown() const { return barsShown_; }

private:
    void noteBites(const ts::GameObject* vehicle);
    void layMarkers(const ts::GameObject* vehicle, const ts::View& view, ts::Vec2 screen, float scale);
    void layBars(const ts::GameObject* vehicle, const ts::View& view, ts::Vec2 screen, float scale);

    struct Wounded {
        Ai_Damaged* health;
        float distance;
    };

    ts::Ref<::TankController> controller_;
    std::vector<Marker> markers_;
    std::vector<Wounded> wounded_;  // this frame's, nearest first; kept for its capacity
    int barsShown_ = 0;
};
