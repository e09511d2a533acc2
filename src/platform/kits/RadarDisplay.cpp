// RadarDisplay: scanning for blips around the centre, and the shapes it shows on screen.
#include "platform/kits/RadarDisplay.h"

#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

namespace ts {
// Rescans the scene for tagged objects from lateUpdate, at most once per refreshInterval, and
// paints the last scan's result in drawOverlay. The two meet in blips_, where positions are
// already turned to the centre's heading and divided by the range, so drawing only scales and
// shifts them.
TS_REGISTER(RadarDisplay, ScreenOverlay) {}

void RadarDisplay::lateUpdate() {
    double now = world().time().time;
    if (now < nextScan_) return;
    nextScan_ = now + refreshInterval;
    refresh();
}

void RadarDisplay::refresh() {
    // Cleared before the checks, so a lost centre or a non-positive range leaves no old blips
    // behind.
    blips_.clear();
    GameObject* c = centre.get();
    if (!c || !isActiveAndEnabled() || range <= 0) return;
    const Transform& ct = c->transform();
    Vec3 origin = ct.position();
    // The centre's heading on the ground: ahead is up on the radar.
    Vec3 fwd = ct.forward();
    Vec2 ahead(fwd.x, fwd.z);
    // A centre facing straight up or down has no ground heading, and normalizing a zero vector
    // would give NaN.
    if (glm::length(ahead) < 1e-4f) ahead = Vec2(0, 1);
    ahead = glm::normalize(ahead);
    // A quarter turn clockwise seen from above: ahead (0, 1) gives right (1, 0).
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

void RadarDisplay::drawOverlay(Vec2 screen, ScreenShapes& out) const {
    if (!shown()) return;
    // On a 1920 by 1080 screen k is 1.5, so a screenRadius of 100 draws as 150 pixels.
    float k = std::min(screen.x, screen.y) / 720.f;
    if (!std::isfinite(k) || k <= 0) k = 1;
    Vec2 c = screenPosition * k;
    float radius = screenRadius * k;
    if (!(radius > 0)) return;
    out.disc(c, radius, {0.02f, 0.12f, 0.06f, 0.6f});
    out.ring(c, radius, {0.4f, 1, 0.5f, 0.7f}, 2);
    out.ring(c, radius * 0.5f, {0.4f, 1, 0.5f, 0.25f}, 1);
    out.line({c.x - radius, c.y}, {c.x + radius, c.y}, {0.4f, 1, 0.5f, 0.2f}, 1);
    out.line({c.x, c.y - radius}, {c.x, c.y + radius}, {0.4f, 1, 0.5f, 0.2f}, 1);
    for (const Blip& b : blips_) out.disc(blipScreenPosition(b) * k, std::max(2.5f, radius * 0.045f), kRadarBlip);
    float m = radius * 0.09f;  // the centre, heading up
    out.triangle({c.x, c.y - m * 1.4f}, {c.x + m, c.y + m}, {c.x - m, c.y + m}, {0.9f, 1, 0.9f, 1});
}

}  // namespace ts
