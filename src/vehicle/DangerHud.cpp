// DangerHud: bite markers and enemy health bars.
#include "vehicle/DangerHud.h"

#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiService.h"
#include "vehicle/TankController.h"

#include <algorithm>
#include <cmath>

using namespace ts;

// Each late update ages the marker slots, records this frame's bites into them, then places the
// marker widgets and the health bars for the active camera's view. Slots keep world positions, so
// a marker's direction is worked out afresh as the camera turns or the vehicle moves. Layout is
// done in screen pixels and divided by the canvas scale on writing. Without a vehicle, markers are
// placed around the camera's eye and no bars show.
TS_REGISTER(DangerHud, ts::Component) {}

void DangerHud::describe(Fields& f) {
    f("Markers", Markers);
    f("HealthBars", HealthBars);
    f("MarkerTime", MarkerTime);
    f("MarkerInset", MarkerInset);
    f("BiteShake", BiteShake);
    f("BarRange", BarRange);
}

namespace {

void show(GameObject& o, bool on) {
    if (o.activeSelf() != on) o.setActive(on);
}

// How high an enemy's health bar floats: above its collider's top.
float barHeight(const GameObject& enemy) {
    // A capsule centred at 1 with height 2 gives 1 + 1 + 0.5 = 2.5, the same as the fallback for
    // an enemy without one.
    if (const auto* c = enemy.getComponent<CapsuleCollider>()) return c->center.y + c->height * 0.5f + 0.5f;
    return 2.5f;
}

}  // namespace

// Matches on the current frame number, so it has to run once in every frame, after the enemies
// have bitten. Unused slots start with a huge age and are therefore filled before a visible marker
// is replaced.
void DangerHud::noteBites(const GameObject* vehicle) {
    World& w = world();
    const std::int64_t frame = w.time().frameCount;
    int bites = 0;
    for (EnemyNavMeshMovement* e : w.enabled<EnemyNavMeshMovement>()) {
        if (e->lastBiteFrame() != frame) continue;
        ++bites;
        // The oldest slot takes the new bite.
        auto oldest = std::max_element(markers_.begin(), markers_.end(),
                                       [](const Marker& a, const Marker& b) { return a.age < b.age; });
        // An empty pool has no slot to write to; the bite is already counted, so the camera still
        // shakes.
        if (oldest == markers_.end()) break;
        *oldest = {e->transform().position(), 0};
    }
    if (bites > 0 && vehicle && controller_)
        if (TankCamera* cam = controller_->camera()) cam->shake(BiteShake * static_cast<float>(bites));
}

void DangerHud::layMarkers(const GameObject* vehicle, const View& view, Vec2 screen, float scale) {
    // The camera's heading on the ground: bites are placed by their bearing from it.
    Vec3 fwd{view.forward.x, 0, view.forward.z};
    // A camera looking straight up or down has almost no ground heading, and normalizing it would
    // divide by nearly zero.
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : math::kForward;
    const Vec3 right{fwd.z, 0, -fwd.x};
    const Vec3 centre = vehicle ? vehicle->transform().position() : view.eye;
    const Vec2 half = screen * 0.5f;
    const float inset = MarkerInset * scale;
    for (std::size_t i = 0; i < Markers.size(); ++i) {
        UiRect* rect = Markers[i].get();
        if (!rect) continue;
        Marker& m = markers_[i];
        const bool live = m.age < MarkerTime;
        show(rect->gameObject(), live);
        if (!live) continue;
        Vec3 to = m.from - centre;
        // Screen direction: right is +x, ahead is up (-y).
        Vec2 d{glm::dot(to, right), -glm::dot(to, fwd)};
        // A bite from the vehicle's own position has no bearing; it is shown straight ahead.
        if (glm::length(d) < 1e-4f) d = {0, -1};
        d = glm::normalize(d);
        // Onto the rectangle inset from the screen's edges.
        const float sx = d.x != 0 ? (half.x - inset) / std::fabs(d.x) : 1e9f;
        // The smaller of the two distances is the edge reached first. On 1920x1080 with an inset
        // of 70 pixels, d = (0.6, -0.8) gives sx = 1483 and sy = 587.5, so the marker lands at
        // (1312.5, 70), on the top side.
        const float sy = d.y != 0 ? (half.y - inset) / std::fabs(d.y) : 1e9f;
        const Vec2 p = half + d * std::min(sx, sy);
        rect->anchoredPosition = p / scale;
        if (auto* img = rect->getComponent<Image>()) {
            // The same test as sx < sy, multiplied out so that a zero component needs no division.
            // In the example above 282 is less than 712, so the wedge points up.
            img->sprite = std::fabs(d.x) * (half.y - inset) > std::fabs(d.y) * (half.x - inset)
                              ? (d.x > 0 ? "wedge-right" : "wedge-left")
                              : (d.y > 0 ? "wedge-down" : "wedge-up");
            img->color.a = 1 - m.age / MarkerTime;
        }
    }
}

void DangerHud::layBars(const GameObject* vehicle, const View& view, Vec2 screen, float scale) {
    World& w = world();
    std::vector<Wounded>& wounded = wounded_;
    wounded.clear();
    if (vehicle) {
        const Vec3 at = vehicle->transform().position();
        for (Ai_Damaged* h : w.enabled<Ai_Damaged>()) {
            const float f = h->healthFraction();
            // Leaves out unhurt and dead enemies; written as a negation so that a NaN fraction is
            // left out too.
            if (!(f > 0 && f < 1)) continue;
            const float d = glm::length(h->transform().position() - at);
            if (d <= BarRange) wounded.push_back({h, d});
        }
        std::sort(wounded.begin(), wounded.end(),
                  [](const Wounded& a, const Wounded& b) { return a.distance < b.distance; });
    }
    barsShown_ = 0;
    std::size_t next = 0;
    for (auto& bar : HealthBars) {
        UiRect* rect = bar.get();
        if (!rect) continue;
        bool placed = false;
        // `next` carries on from bar to bar, so an enemy gets at most one bar, and one that is out
        // of view is passed over without using a bar up.
        while (next < wounded.size() && !placed) {
            const Wounded& e = wounded[next++];
            const GameObject& o = e.health->gameObject();
            const Vec3 p = view.worldToScreen(o.transform().position() + Vec3(0, barHeight(o), 0), screen);
            if (!(p.z > 0) || p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y) continue;
            rect->anchoredPosition = {p.x / scale, p.y / scale};
            if (GameObject* fill = rect->gameObject().childOrNull(0))
                if (auto* img = fill->getComponent<Image>()) {
                    const float f = e.health->healthFraction();
                    img->setFillAmount(f);
                    img->color = f > 0.5f ? Color{0.95f, 0.75f, 0.2f, 1} : Color{1, 0.25f, 0.15f, 1};
                }
            placed = true;
            ++barsShown_;
        }
        show(rect->gameObject(), placed);
    }
}

void DangerHud::lateUpdate() {
    World& w = world();
    if (!controller_) controller_ = w.firstEnabled<::TankController>();
    Tank* tank = controller_ ? controller_->TargetTank.get() : nullptr;
    const GameObject* vehicle = tank ? &tank->gameObject() : nullptr;

    // layMarkers indexes the slots by widget, so both lists must have the same length before it
    // runs.
    markers_.resize(Markers.size());
    const float dt = w.time().deltaTime;
    // Aged before new bites are noted, so a fresh marker is drawn at age 0, fully opaque.
    for (Marker& m : markers_) m.age += dt;
    noteBites(vehicle);

    const Vec2 screen = w.service<UiService>().screenSize();
    // Canvas units to pixels, from the canvas the widgets sit on.
    float scale = 1;
    const UiRect* any = !Markers.empty()      ? Markers.front().get()
                        : !HealthBars.empty() ? HealthBars.front().get()
                                              : nullptr;
    // The walk goes on to the root, so with nested canvases the outermost one sets the scale.
    for (const GameObject* o = any ? &any->gameObject() : nullptr; o; o = o->parent())
        if (const auto* canvas = o->getComponent<Canvas>()) scale = canvas->scaleFactor(screen);
    const View view = Camera::activeView(w, screen.y > 0 ? screen.x / screen.y : 1.f);
    layMarkers(vehicle, view, screen, scale);
    layBars(vehicle, view, screen, scale);
}
