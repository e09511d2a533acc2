// TrackAnimation: the scrolling of a vehicle's track texture. Each move advances the
// texture offset by the speed times the frame time along the track's texture direction;
// the renderer may read offset() to scroll the texture, wrapped into [0, 1).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace ts {

class TrackAnimation : public Component {
    TS_COMPONENT(TrackAnimation)

    Vec2 TextureDirection{0, 1};  // which way the texture runs for a forward speed (x of the speed)
    float Scale = 1;              // texture lengths per world unit

    void describe(Fields& f) override {
        f("TextureDirection", TextureDirection);
        f("Scale", Scale);
        f.state("offset", offset_);
    }

    // Advances the offset: speed.x along the texture direction, speed.y across it.
    void moveTrack(const Vec2& speed);
    Vec2 offset() const { return offset_; }

private:
    Vec2 offset_{0, 0};
};

}  // namespace ts
