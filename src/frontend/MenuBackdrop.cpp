// MenuBackdrop: the circle, the glide to the showcase's pose and back, and the menu's sky.
#include "frontend/MenuBackdrop.h"

#include "platform/core/World.h"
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
    f("PortraitZoom", PortraitZoom);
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

Vec3 MenuBackdrop::showcasePosition() const {
    if (!(PortraitZoom > 1) || !Showcase || !portrait()) return showcasePosition_;
    // A share of the way to the showcase's foot, the view kept: the foot stays where it was on
    // the screen, and the vehicle's size there goes with the inverse of the distance.
    const Vec3 foot = Showcase->transform().position();
    return showcasePosition_ + (foot - showcasePosition_) * (1 - 1 / PortraitZoom);
}

void MenuBackdrop::place() {
    const bool upright = portrait();
    if (upright != placedPortrait_) atShowcase_ = false;  // the screen turned: frame it anew
    placedPortrait_ = upright;
    const Vec3 showcasePosition = this->showcasePosition();
    // Eased, so the camera sets off and arrives gently.
    float s = blend_ * blend_ * (3 - 2 * blend_);
    if (s >= 1) {
        // Standing at the showcase costs nothing once it is there.
        if (!atShowcase_) {
            transform().setPosition(showcasePosition);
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
