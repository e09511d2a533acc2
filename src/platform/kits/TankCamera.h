// TankCamera: the tank kit's camera rig. It keeps a list of cameras (the scene's, then its
// own), exactly one of them enabled, switches between them, and moves its own camera behind
// a follow target, looking at it. With no follow target it takes the player's vehicle, as
// the game's player marker (PlayerVehicleInfo) tells it: the main gun, else the turret,
// else the vehicle itself. When the camera looked through goes (a destroyed vehicle's
// sight), its own camera takes over.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

#include <vector>

namespace ts {

class PlayerVehicleInfo;

class TankCamera : public Component {
    TS_COMPONENT(TankCamera)

    std::vector<Ref<Camera>> Cameras;  // the scene's list; the own camera is appended at awake
    Ref<GameObject> Target;            // the follow target; empty: the player's vehicle
    float Distance = 9;                // behind the target, world units
    float Height = 4;                  // above it
    float LookHeight = 1;              // looked-at point above the target
    float Damping = 6;                 // per second; 0 snaps

    void describe(Fields& f) override;
    void awake() override;
    void lateUpdate() override;

    // Appends every camera in root's hierarchy (inactive ones too) that is not listed yet.
    void addCameras(GameObject& root);
    // The next camera of the list becomes the only enabled one, wrapping to the first.
    void switchCameras();
    void setTarget(GameObject* obj) { Target = obj; }
    // The object followed now: Target, else the default from the player's vehicle; null if none.
    GameObject* followed();
    Camera* ownCamera() const { return own_.get(); }
    int currentIndex() const { return current_; }
    Camera* currentCamera() const;

    void SwitchCameras() { switchCameras(); }

private:
    void enableOnly(int index);
    void keepLiveCamera();
    PlayerVehicleInfo* playerInfo();

    Ref<Camera> own_;
    int current_ = 0;
    bool placed_ = false;
    Ref<Component> player_;  // the component that implements PlayerVehicleInfo
    double nextSearch_ = 0;
};

}  // namespace ts
