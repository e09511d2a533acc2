// TankCamera: the camera list and the follow camera.
#include "platform/kits/TankCamera.h"

#include "platform/core/World.h"
#include "platform/kits/GameHooks.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Keeps one camera of a list in use and moves the rig behind a target. awake makes sure the rig's
// own camera is listed and starts with it; each lateUpdate then checks that the current camera is
// still usable, resolves the target and places the rig. Each change of the current camera goes
// through enableOnly, which keeps current_ and the enabled flags in step.
TS_REGISTER(TankCamera, Component) {
    ops("SwitchCameras", &TankCamera::SwitchCameras);
}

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
    f.state("current", current_);
}

void TankCamera::awake() {
    Camera* cam = getComponent<Camera>();
    if (!cam) cam = gameObject().addComponent<Camera>();
    own_ = cam;
    auto it = std::find_if(Cameras.begin(), Cameras.end(), [&](const Ref<Camera>& r) { return r.get() == cam; });
    // A camera already listed keeps its place; otherwise insert returns the new entry, so the
    // index below is valid either way.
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
        bool listed = std::any_of(Cameras.begin(), Cameras.end(), [&](const Ref<Camera>& r) { return r.get() == c; });
        if (listed) continue;
        Cameras.emplace_back(c);
        // Newly listed cameras are switched off so that the current one stays the only one
        // enabled.
        c->setEnabled(false);
    }
}

void TankCamera::switchCameras() {
    int n = static_cast<int>(Cameras.size());
    // Tries the current camera last and skips entries whose camera is gone: with three cameras and
    // current_ at 2, the order is 0, 1, 2. An empty list never enters the loop, so there is no
    // modulo by zero.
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
    if (now < nextSearch_) return nullptr;
    // The time is set before the search, so a scene without a player is searched twice a second
    // rather than every frame.
    nextSearch_ = now + kSearchInterval;
    PlayerVehicleInfo* info = world().findObjectOfType<PlayerVehicleInfo>();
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
    // An inactive object counts as lost too, not only a destroyed one.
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
    // A target facing straight up or down has no ground heading, so the world's forward stands in.
    flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : math::kForward;
    // A target at the origin heading along +z, with Distance 9 and Height 4, puts the camera at
    // (0, 4, -9).
    Vec3 desired = tt.position() - flat * Distance + math::kUp * Height;
    Transform& t = transform();
    float dt = world().time().deltaTime;
    // The first placement snaps, so the camera does not glide in from wherever the rig was set up.
    if (!placed_ || Damping <= 0) {
        t.setPosition(desired);
        placed_ = true;
    } else {
        // The exponential makes the pace independent of frame rate: with Damping 6, a 0.02 s frame
        // closes about 11% of the gap, and two of them close as much as one 0.04 s frame.
        float k = 1 - std::exp(-Damping * dt);
        t.setPosition(glm::mix(t.position(), desired, k));
    }
    Vec3 look = tt.position() + math::kUp * LookHeight - t.position();
    // With the camera on the look point there is no direction to normalize, so the rotation stays
    // as it was.
    if (glm::length(look) > 1e-4f) t.setRotation(math::lookRotation(glm::normalize(look), math::kUp));
}

}  // namespace ts
