// TankCamera: the tank kit's camera rig. It keeps a list of cameras (the scene's, then its
// own), exactly one of them enabled, switches between them, and moves its own camera behind
// a follow target, looking at it. With no follow target it takes the player's vehicle, as
// the game's player marker (PlayerVehicleInfo) tells it: the main gun, else the turret,
// else the vehicle itself. When the camera looked through goes (a destroyed vehicle's
// sight), its own camera takes over. When the target jumps (a vehicle put on its start
// position) the camera is put straight behind it rather than swept across the field; a shake
// set off by game code jolts it briefly.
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
    float SnapDistance = 25;           // farther than this from where it should be: put there at once
    float ShakeDistance = 0.35f;       // world units at full shake
    float ShakeTime = 0.4f;            // seconds a full shake takes to die away

    void describe(Fields& f) override;
    void awake() override;
    void lateUpdate() override;

    // Appends every camera in root's hierarchy (inactive ones too) that is not listed yet.
    void addCameras(GameObject& root);
    // The next camera of the list becomes the only enabled one, wrapping to the first.
    void switchCameras();
    void setTarget(GameObject* obj) { Target = obj; }
    // Adds to the shake (0..1 in all; a hit of 0.3 is a jolt, 1 a blast).
    void shake(float amount);
    float shakeLevel() const { return shake_; }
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
    float shake_ = 0;
    float shakePhase_ = 0;
    Vec3 shakeOffset_{0, 0, 0};
    Ref<Component> player_;  // the component that implements PlayerVehicleInfo
    double nextSearch_ = 0;
};

}  // namespace ts
