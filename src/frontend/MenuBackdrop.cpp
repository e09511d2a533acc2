// MenuBackdrop: the circle, the glide to the showcase's pose and back, and the menu's sky.
#include "frontend/MenuBackdrop.h"

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiService.h"

#include <algorithm>
#include <cmath>

using namespace ts;

TS_REGISTER(MenuBackdrop, Component) {}

void MenuBackdrop::describe(Fields& f) {
    f("Showcase", Showcase);
    f("Centre", Centre);
    f("Radius", Radius);
    f("Height", Height);
    f("DegreesPerSecond", DegreesPerSecond);
    f("StartDegrees", StartDegrees);
    f("Glide", Glide);
    f("Sky", Sky);
    f("Fog", Fog);
    f("FogDensity", FogDensity);
    f("Framed", Framed);
    f("PortraitFill", PortraitFill);
    f("PortraitRise", PortraitRise);
    f.state("angle", angle_);
    f.state("glide", blend_);
}

void MenuBackdrop::awake() {
    // The pose the scene gives the camera is the garage's framing.
    showcasePosition_ = transform().position();
    showcaseRotation_ = transform().rotation();
    angle_ = StartDegrees;
}

void MenuBackdrop::start() {
    RenderSettings& look = world().service<RenderSettings>();
    look.skybox = Sky;
    look.fogColor = Fog;
    look.fogDensity = FogDensity;
    // The first frame is already where it belongs: on the circle, or at the showcase.
    blend_ = Showcase && Showcase->activeInHierarchy() ? 1.f : 0.f;
    place();
}

Vec3 MenuBackdrop::circlePosition(float degrees) const {
    float a = degrees * kDeg2Rad;
    return Centre + Vec3(std::sin(a) * Radius, Height, std::cos(a) * Radius);
}

bool MenuBackdrop::portrait() const {
    const Vec2 screen = world().service<UiService>().screenSize();
    return screen.y > screen.x;
}

namespace {

// How far the vehicle reaches from `foot` across the ground, however the turntable turns it
// (the farthest corner of its parts' boxes), and how high it stands above it.
Vec2 extent(const GameObject& vehicle, const Vec3& foot) {
    Vec2 e{0, 0};
    for (const MeshRenderer* m : const_cast<GameObject&>(vehicle).getComponentsInChildren<MeshRenderer>()) {
        const Transform& t = m->transform();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f);
            const Vec3 p = t.transformPoint(m->center + m->size * sign) - foot;
            e.x = std::max(e.x, std::hypot(p.x, p.z));
            e.y = std::max(e.y, p.y);
        }
    }
    return e;
}

}  // namespace

Vec3 MenuBackdrop::showcasePosition() {
    if (!(PortraitFill > 0) || !Showcase || !portrait()) return showcasePosition_;
    GameObject* shown = nullptr;
    for (const Ref<GameObject>& v : Framed)
        if (GameObject* o = v.get(); o && o->activeInHierarchy()) {
            shown = o;
            break;
        }
    if (!shown) return showcasePosition_;
    const Vec3 foot = Showcase->transform().position();
    if (shown != measured_.get()) {
        measured_ = shown;
        extent_ = extent(*shown, foot);
    }
    const Camera* camera = getComponent<Camera>();
    const Vec2 screen = world().service<UiService>().screenSize();
    if (!camera || !(extent_.x > 0) || !(screen.y > 0)) return showcasePosition_;
    // Half the height seen at unit distance: the tangent of half the view up and down (widened
    // on a narrow screen); half the width: that times the screen's aspect. Near enough for the
    // width, not so near that a tall one rises over the shop's name card.
    const float aspect = screen.x / screen.y;
    const float up = std::tan(camera->fieldOfViewFor(aspect) * 0.5f * kDeg2Rad);
    const float wanted = std::max(extent_.x / (PortraitFill * up * aspect), extent_.y / (PortraitRise * 2 * up));
    const Vec3 away = showcasePosition_ - foot;
    const float framed = glm::length(away);
    // Only ever nearer than the scene's framing, along the same line to the foot.
    return framed > wanted && framed > 0 ? foot + away * (wanted / framed) : showcasePosition_;
}

void MenuBackdrop::place() {
    const Vec3 showcasePosition = this->showcasePosition();
    // Eased, so the camera sets off and arrives gently.
    float s = blend_ * blend_ * (3 - 2 * blend_);
    if (s >= 1) {
        // At the showcase: eased onto its place for the vehicle on show (another vehicle, a
        // turned screen), and nothing more once there.
        const Vec3 at = transform().position();
        if (!atShowcase_ || glm::length(at - showcasePosition) > 1e-3f) {
            const float k = atShowcase_ ? 1 - std::exp(-8 * world().time().unscaledDeltaTime) : 1.f;
            transform().setPosition(atShowcase_ ? glm::mix(at, showcasePosition, k) : showcasePosition);
            transform().setRotation(showcaseRotation_);
            atShowcase_ = true;
        }
        return;
    }
    atShowcase_ = false;
    Vec3 onCircle = circlePosition(angle_);
    // Facing the middle: turned half a circle from where it stands, tilted down by the height
    // over the distance (cheaper than a look-at, and the same).
    float yaw = (angle_ + 180) * kDeg2Rad;
    float pitch = std::atan2(Height, Radius);
    Quat circleRotation = glm::angleAxis(yaw, math::kUp) * glm::angleAxis(pitch, math::kRight);
    if (s <= 0) {
        transform().setPosition(onCircle);
        transform().setRotation(circleRotation);
        return;
    }
    transform().setPosition(glm::mix(onCircle, showcasePosition, s));
    transform().setRotation(glm::slerp(circleRotation, showcaseRotation_, s));
}

void MenuBackdrop::lateUpdate() {
    float dt = world().time().unscaledDeltaTime;
    angle_ = std::fmod(angle_ + DegreesPerSecond * dt, 360.f);
    float target = Showcase && Showcase->activeInHierarchy() ? 1.f : 0.f;
    float step = std::max(0.f, Glide) * dt;
    blend_ = target > blend_ ? std::min(target, blend_ + step) : std::max(target, blend_ - step);
    place();
}
