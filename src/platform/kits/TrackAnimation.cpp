// TrackAnimation: the texture offset.
#include "platform/kits/TrackAnimation.h"

#include "platform/core/World.h"

#include <cmath>

namespace ts {

TS_REGISTER(TrackAnimation, Component) {}

void TrackAnimation::moveTrack(const Vec2& speed) {
    Vec2 along = TextureDirection;
    float len = glm::length(along);
    along = len > 0 ? along / len : Vec2(0, 1);
    Vec2 across(along.y, -along.x);
    float dt = world().time().deltaTime;
    offset_ += (along * speed.x + across * speed.y) * (Scale * dt);
    offset_.x -= std::floor(offset_.x);
    offset_.y -= std::floor(offset_.y);
}

}  // namespace ts
