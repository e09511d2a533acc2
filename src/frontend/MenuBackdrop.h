// MenuBackdrop: the menu's live 3D background. On the menu camera, it circles slowly round a
// small battlefield while the garage's showcase is away, and glides to the camera's own pose
// (the one the scene gives it, framing the showcase) while the showcase is shown; at start it
// gives the menu its sky and fog. On a screen taller than wide the showcase's pose comes nearer
// the showcase's foot, as near as makes the vehicle on show (the first of `Framed` that is
// active; its turning circle on the turntable) `PortraitFill` of the screen's width - no
// nearer than keeps a tall one below `PortraitRise` of the height above the foot -, so that
// each vehicle fills the room the garage leaves it between its arrows instead of a third of
// the width; from one vehicle to the next the camera eases. The turn runs on the real-time
// clock: it is the menu's look, not play.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderSettings.h"

#include <vector>

class MenuBackdrop : public ts::Component {
    TS_COMPONENT(MenuBackdrop)

    ts::Ref<ts::GameObject> Showcase;  // while active in the scene the camera frames it
    ts::Vec3 Centre{0, 1, 0};          // what the circling camera looks at
    float Radius = 26;                 // world units
    float Height = 8;                  // above the centre
    float DegreesPerSecond = 4;
    float StartDegrees = 200;
    float Glide = 2.5f;  // per second, between the circle and the showcase's pose
    ts::SkyMaterial Sky;
    ts::Color Fog{0.55f, 0.45f, 0.45f, 1};
    float FogDensity = 0.008f;
    std::vector<ts::Ref<ts::GameObject>> Framed;  // the vehicles the showcase may show
    float PortraitFill = 0;                       // share of a portrait screen's width the one on show takes (0: none)
    float PortraitRise = 0.22f;                   // and the most of its height it may rise above the showcase's foot

    void describe(ts::Fields& f) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;

    // 0 on the circle, 1 at the showcase's pose.
    float glide() const { return blend_; }
    // Where the circling camera stands at that angle (degrees), and which way it looks.
    ts::Vec3 circlePosition(float degrees) const;

    // The camera's place at the showcase on this screen (portrait: nearer, to fit the vehicle).
    ts::Vec3 showcasePosition();

private:
    void place();
    bool portrait() const;

    ts::Vec3 showcasePosition_{0, 0, 0};
    ts::Quat showcaseRotation_{1, 0, 0, 0};
    float angle_ = 0;  // degrees
    float blend_ = 0;
    bool atShowcase_ = false;
    ts::Ref<ts::GameObject> measured_;  // the vehicle `extent_` is of
    ts::Vec2 extent_{0, 0};             // its reach across the ground from the foot, and its height
};
