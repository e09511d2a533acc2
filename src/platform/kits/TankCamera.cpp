// TankCamera: the camera list and the follow camera.
#include "platform/kits/TankCamera.h"

#include "platform/core/World.h"
#include "platform/kits/GameHooks.h"
#include "platform/kits/KitHooks.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Keeps one camera of a list selected and moves this object after a followed one in each
// lateUpdate. awake finds or adds the camera on this object and selects it; later changes of
// selection also go through enableOnly. The follow moves this object's transform whichever camera
// is selected, so the own camera is already in place when the view returns to it. shake only
// stores a strength, which lateUpdate turns into an offset and lets fade.
TS_REGISTER(TankCamera, Component) { ops("SwitchCameras", &TankCamera::SwitchCameras); }

namespace {
constexpr float kSearchInterval = 0.5f;  // seconds between searches for the player's vehicle
}

void TankCamera::describe(Fields& f) {
    f("Cameras", Cameras);
    f("Target", Target);
    f("Distance", Distance);
    f("Height", Height);
    f("LookHeight", LookHeight);
    f("Damping", Damping);
    f("SnapDistance", SnapDistance);
    f("ShakeDistance", ShakeDistance);
    f("ShakeTime", ShakeTime);
    f.state("current", current_);
}

void TankCamera::awake() {
    Camera* cam = getComponent<Camera>();
    if (!cam) cam = gameObject().addComponent<Camera>();
    own_ = cam;
    auto it = std::find_if(Cameras.begin(), Cameras.end(), [&](const Ref<Camera>& r) { return r.get() == cam; });
    // insert returns the new element's iterator, so the index below is right even if the vector
    // reallocated.
    if (it == Cameras.end()) it = Cameras.insert(Cameras.end(), Ref<Camera>(cam));
    enableOnly(static_cast<int>(it - Cameras.begin()));
}

Camera* TankCamera::currentCamera() const {
    if (current_ < 0 || current_ >= static_cast<int>(Cameras.size())) return nullptr;
    return Cameras[static_cast<std::size_t>(current_)].get();
}

void TankCamera::enableOnly(int index) {
    current_ = index;
    for (std::size_t i = 0; i < Cameras.size(); ++i)
        if (Camera* c = Cameras[i].get()) c->setEnabled(static_cast<int>(i) == index);
}

void TankCamera::addCameras(GameObject& root) {
    for (Camera* c : root.getComponentsInChildren<Camera>(true)) {
        // A camera listed twice would be switched off again by its second entry in enableOnly.
        bool listed = std::any_of(Cameras.begin(), Cameras.end(), [&](const Ref<Camera>& r) { return r.get() == c; });
        if (listed) continue;
        Cameras.emplace_back(c);
        c->setEnabled(false);
    }
}

void TankCamera::switchCameras() {
    int n = static_cast<int>(Cameras.size());
    // Starts after the current entry and comes back to it last: with three cameras and current 2
    // it tries 0, 1, 2. An empty list never enters the loop, so there is no modulo by zero.
    for (int step = 1; step <= n; ++step) {
        int i = (current_ + step) % n;
        if (Cameras[static_cast<std::size_t>(i)]) {
            enableOnly(i);
            return;
        }
    }
}

PlayerVehicleInfo* TankCamera::playerInfo() {
    if (Component* c = player_.get()) return dynamic_cast<PlayerVehicleInfo*>(c);
    double now = world().time().time;
    // Only reached while no vehicle is known, so the half-second wait limits failed searches and
    // does not delay a cached answer.
    if (now < nextSearch_) return nullptr;
    nextSearch_ = now + kSearchInterval;
    const auto& markers = world().service<KitHooks>().playerVehicles;
    PlayerVehicleInfo* info = markers.empty() ? nullptr : markers.front();
    player_ = dynamic_cast<Component*>(info);
    return info;
}

GameObject* TankCamera::followed() {
    if (GameObject* t = Target.get()) return t;
    PlayerVehicleInfo* info = playerInfo();
    if (!info || !info->vehicleObject()) return nullptr;
    if (GameObject* g = info->mainGun()) return g;
    if (GameObject* t = info->turret()) return t;
    return info->vehicleObject();
}

// The camera looked through went away with its object (the sight of a destroyed vehicle):
// back to the rig's own camera, which stays.
void TankCamera::keepLiveCamera() {
    Camera* current = currentCamera();
    // A camera whose object is merely inactive counts as gone too.
    if (current && current->gameObject().activeInHierarchy()) return;
    Camera* own = own_.get();
    if (!own) return;
    auto it = std::find_if(Cameras.begin(), Cameras.end(), [&](const Ref<Camera>& r) { return r.get() == own; });
    if (it == Cameras.end()) it = Cameras.insert(Cameras.end(), Ref<Camera>(own));
    enableOnly(static_cast<int>(it - Cameras.begin()));
}

void TankCamera::lateUpdate() {
    keepLiveCamera();
    GameObject* target = followed();
    if (!target) return;
    const Transform& tt = target->transform();
    Vec3 fwd = tt.forward();
    Vec3 flat(fwd.x, 0, fwd.z);
    // Only the heading on the ground counts, so raising the gun does not swing the camera down. A
    // target pointing straight up or down has none and gets the fixed forward.
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : math::kForward;
    // With the default Distance 9 and Height 4, a target at the origin heading along +z puts the
    // camera at (0, 4, -9).
    Vec3 desired = tt.position() - flat * Distance + math::kUp * Height;
    Transform& t = transform();
    float dt = world().time().deltaTime;
    // The shake is an offset on top of the follow: take last frame's off before following.
    Vec3 current = t.position() - shakeOffset_;
    // The distance test is negated so that a NaN distance also snaps instead of being blended in.
    if (!placed_ || Damping <= 0 || !(glm::length(desired - current) <= SnapDistance)) {
        current = desired;
        placed_ = true;
    } else {
        // The exponential makes the easing independent of the frame rate: with Damping 6 and a
        // frame of 1/60 s, k is about 0.095, and two half frames cover the same share.
        float k = 1 - std::exp(-Damping * dt);
        current = glm::mix(current, desired, k);
    }
    shakeOffset_ = {0, 0, 0};
    if (shake_ > 0) {
        shakePhase_ += dt;
        // Squaring makes the end of a shake gentle: strength 0.5 moves the camera by at most a
        // quarter of ShakeDistance on each axis.
        float s = shake_ * shake_ * ShakeDistance;
        shakeOffset_ = {s * std::sin(shakePhase_ * 71.f), s * std::sin(shakePhase_ * 53.f + 1.3f),
                        s * std::sin(shakePhase_ * 61.f + 2.1f)};
        // Fades linearly, from 1 to 0 in ShakeTime seconds.
        shake_ = ShakeTime > 0 ? std::max(0.f, shake_ - dt / ShakeTime) : 0;
    }
    t.setPosition(current + shakeOffset_);
    // Aimed from the unshaken position, so a shake shifts the view without turning it.
    Vec3 look = tt.position() + math::kUp * LookHeight - current;
    if (glm::length(look) > 1e-4f) t.setRotation(math::lookRotation(glm::normalize(look), math::kUp));
}

void TankCamera::shake(float amount) {
    if (std::isfinite(amount) && amount > 0) shake_ = std::min(1.f, shake_ + amount);
}

}  // namespace ts
