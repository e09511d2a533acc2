// TrackAnimation: the texture offset, and the tread bars that follow the hull over the ground.
#include "platform/kits/TrackAnimation.h"

#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

namespace ts {

TS_REGISTER(TrackAnimation, Component) {}

namespace {

constexpr const char* kTreads = "Treads";  // the child of a belt that holds its bars
constexpr float kBarHeight = 0.05f;        // how far a bar stands out of the belt
constexpr float kBarShare = 0.4f;          // of the pitch, along the belt
constexpr float kOverhang = 0.04f;         // wider than the belt, so the bars show at its sides
constexpr int kMaxBars = 256;              // per belt, whatever its size and pitch

}  // namespace

void TrackAnimation::awake() {
    runs_.clear();
    if (!(TreadPitch > 0) || !std::isfinite(TreadPitch)) return;
    std::vector<GameObject*> belts;
    for (auto& child : gameObject().children()) {
        auto* r = child->getComponent<MeshRenderer>();
        if (r && r->kind() == PrimitiveKind::Box) belts.push_back(child.get());
    }
    for (GameObject* belt : belts) buildRun(*belt);
    placeBars();
}

void TrackAnimation::buildRun(GameObject& belt) {
    const MeshRenderer& r = *belt.getComponent<MeshRenderer>();
    Run run;
    run.centre = r.center;
    run.length = std::fabs(r.size.z) + kBarHeight;
    run.height = std::fabs(r.size.y) + kBarHeight;
    float loop = 2 * (run.length + run.height);
    if (!std::isfinite(loop)) return;
    int count = static_cast<int>(std::lround(std::clamp(loop / TreadPitch, 1.f, static_cast<float>(kMaxBars))));
    Vec3 barSize(std::fabs(r.size.x) + kOverhang, kBarHeight, loop / static_cast<float>(count) * kBarShare);

    World& w = world();
    GameObject* treads = belt.findChild(kTreads);
    // A copy of a vehicle that has its bars already keeps them.
    if (treads && treads->children().size() == static_cast<std::size_t>(count)) {
        for (auto& bar : treads->children()) run.bars.emplace_back(bar.get());
    } else {
        if (treads) w.destroy(treads);
        treads = w.createObject(kTreads, &belt);
        for (int i = 0; i < count; ++i) {
            GameObject* bar = w.createObject("Bar", treads);
            auto* m = bar->addComponent<MeshRenderer>();
            m->setKind(PrimitiveKind::Box);
            m->size = barSize;
            m->color = TreadColor;
            m->castShadow = false;
            run.bars.emplace_back(bar);
        }
    }
    runs_.push_back(std::move(run));
}

// Bar i sits i pitches plus the travel round its belt's loop: along the top from back to
// front, down the front, along the bottom from front to back, up the back.
void TrackAnimation::placeBars() {
    for (const Run& run : runs_) {
        const float L = run.length, H = run.height, loop = 2 * (L + H);
        const float pitch = loop / static_cast<float>(run.bars.size());
        const Vec3& c = run.centre;
        const float back = c.z - L / 2, front = c.z + L / 2, top = c.y + H / 2, bottom = c.y - H / 2;
        for (std::size_t i = 0; i < run.bars.size(); ++i) {
            GameObject* bar = run.bars[i].get();
            if (!bar) continue;
            float s = std::fmod(static_cast<float>(i) * pitch + travel_, loop);
            if (s < 0) s += loop;
            Vec3 p;
            bool end = false;
            if (s < L) {
                p = {c.x, top, back + s};
            } else if (s < L + H) {
                p = {c.x, top - (s - L), front};
                end = true;
            } else if (s < 2 * L + H) {
                p = {c.x, bottom, front - (s - L - H)};
            } else {
                p = {c.x, bottom + (s - 2 * L - H), back};
                end = true;
            }
            Transform& t = bar->transform();
            t.setLocalPosition(p);
            t.setLocalRotation(end ? math::euler(90, 0, 0) : math::identity());
        }
    }
}

void TrackAnimation::moveTrack(const Vec2& speed) {
    Vec2 along = TextureDirection;
    float len = glm::length(along);
    along = len > 0 ? along / len : Vec2(0, 1);
    Vec2 across(along.y, -along.x);
    float dt = world().time().deltaTime;
    offset_ += (along * speed.x + across * speed.y) * dt;
    offset_.x -= std::floor(offset_.x);
    offset_.y -= std::floor(offset_.y);

    // The bars show the ground the hull covered: what it drove, what the physics let it.
    const Transform& t = transform();
    const Vec3 at = t.position();
    const std::int64_t frame = world().time().frameCount;
    const bool driving = lastMoveFrame_ >= frame - 1;
    float moved = driving ? glm::dot(at - lastPosition_, t.forward()) : 0;
    lastPosition_ = at;
    lastMoveFrame_ = frame;
    if (moved == 0 || !std::isfinite(moved)) return;
    travel_ += moved;
    placeBars();
}

}  // namespace ts
