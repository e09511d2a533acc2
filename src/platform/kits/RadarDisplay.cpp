// RadarDisplay: scanning for blips around the centre.
#include "platform/kits/RadarDisplay.h"

#include "platform/core/World.h"

#include <cmath>

namespace ts {
TS_REGISTER(RadarDisplay, Component) {}

void RadarDisplay::lateUpdate() {
    double now = world().time().time;
    if (now < nextScan_) return;
    nextScan_ = now + refreshInterval;
    refresh();
}

void RadarDisplay::refresh() {
    blips_.clear();
    GameObject* c = centre.get();
    if (!c || !isActiveAndEnabled() || range <= 0) return;
    const Transform& ct = c->transform();
    Vec3 origin = ct.position();
    // The centre's heading on the ground: ahead is up on the radar.
    Vec3 fwd = ct.forward();
    Vec2 ahead(fwd.x, fwd.z);
    if (glm::length(ahead) < 1e-4f) ahead = Vec2(0, 1);
    ahead = glm::normalize(ahead);
    Vec2 right(ahead.y, -ahead.x);
    world().forEachWithTag(targetTag, [&](GameObject& o) {
        if (&o == c) return;
        Vec3 d3 = o.transform().position() - origin;
        Vec2 d(d3.x, d3.z);
        float dist = glm::length(d);
        if (dist > range) return;
        blips_.push_back({Ref<GameObject>(&o), Vec2(glm::dot(d, right), glm::dot(d, ahead)) / range, dist});
    });
}

}  // namespace ts
