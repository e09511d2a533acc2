// AimReticle: the tank views' reticle. Every frame it follows the current weapon's line of
// fire (LineOfFire: the line its shell flies, from that weapon's own muzzle, as far as the
// shell reaches) and puts the reticle on the screen where that shot would land: on the first
// thing in its way, else at the end of the reach. Over anything the shot would damage (an
// enemy, an enemy tank, a structure) it takes the enemy colour and shows its on-target mark
// (brackets round it: the shape tells it as well as the colour); the range text shows the
// distance to what it is on, over a dark backing. Hidden while the player has no tank under control (the
// first-person character keeps its own crosshair).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

class TankController;

class AimReticle : public ts::Component {
    TS_COMPONENT(AimReticle)

    ts::Ref<ts::UiRect> Reticle;  // anchored at the canvas's top-left corner; its object is shown and hidden
    ts::Ref<ts::Image> Mark;
    ts::Ref<ts::Text> RangeText;
    ts::Ref<ts::GameObject> RangeBacking;  // shown behind the range text while it shows, so it reads on snow
    ts::Ref<ts::GameObject> OnTargetMark;  // shown while the shot would damage what it is on
    ts::Color Clear{1, 1, 1, 0.9f};
    ts::Color OnEnemy{1, 0.25f, 0.2f, 1};

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

    // What the last frame's line of fire found.
    bool onEnemy() const { return onEnemy_; }  // on something the shot would damage
    float range() const { return range_; }     // from the muzzle to what it is on; the reach when on nothing
    ts::Vec3 aimPoint() const { return aimPoint_; }

private:
    void hide();

    ts::Ref<::TankController> controller_;
    bool onEnemy_ = false;
    float range_ = 0;
    ts::Vec3 aimPoint_{0, 0, 0};
};
