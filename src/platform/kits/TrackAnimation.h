// TrackAnimation: the scrolling of a vehicle's tracks. Each move advances the texture offset
// by the speed times the frame time along the track's texture direction, wrapped into [0, 1),
// and draws the tracks: every box-shaped run among the object's children (a track's belt)
// carries a loop of tread bars that moves round the belt as far as the hull went over the
// ground since the last move (along the tracks' forward), the top forwards and the bottom
// backwards for a forward drive, so the tread never slips on the ground it lies on.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

namespace ts {

class TrackAnimation : public Component {
    TS_COMPONENT(TrackAnimation)

    Vec2 TextureDirection{0, 1};  // which way the texture runs for a forward speed (x of the speed)
    float TreadPitch = 0.45f;     // world units from one tread bar to the next; 0 or less: no bars
    Color TreadColor{0.34f, 0.33f, 0.3f, 1};

    void describe(Fields& f) override {
        f("TextureDirection", TextureDirection);
        f("TreadPitch", TreadPitch);
        f("TreadColor", TreadColor);
        f.state("offset", offset_);
        f.state("travel", travel_);
    }

    void awake() override;

    // Advances the offset: speed.x along the texture direction, speed.y across it; and the
    // bars by the ground the hull covered since the move of this frame or the one before (a
    // hull that was put elsewhere between moves is not driving).
    void moveTrack(const Vec2& speed);
    Vec2 offset() const { return offset_; }
    // How far the tread has moved round its belts, world units (what the bars show).
    float travel() const { return travel_; }

private:
    struct Run {
        std::vector<Ref<GameObject>> bars;
        Vec3 centre{0, 0, 0};
        float length = 0;  // of the loop's straight parts, along z
        float height = 0;  // of its ends, along y
    };
    void buildRun(GameObject& belt);
    void placeBars();

    Vec2 offset_{0, 0};
    float travel_ = 0;
    Vec3 lastPosition_{0, 0, 0};  // where the tracks were at the last move
    std::int64_t lastMoveFrame_ = -2;
    std::vector<Run> runs_;
};

}  // namespace ts
