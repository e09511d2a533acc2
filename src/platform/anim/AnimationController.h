// AnimationController: named bool parameters ("Walk", "Fire", "Hit", "Bite", or any other)
// that drive simple procedural motions of the object they sit on - a walking bob, a bite
// lunge, a firing recoil and a hit flash. The motions are offsets from the pose the object
// had when the controller woke, applied in the frame's animation phase, so they run the
// same with or without a window.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts {

class GameObject;

class AnimationController : public Component {
    TS_COMPONENT(AnimationController)
public:
    // Walk: a bob of this height, this many steps a second, with a little sway (degrees).
    float BobHeight = 0.06f;
    float StepsPerSecond = 2.5f;
    float SwayDegrees = 2;
    // Bite: lunges forward this far, this many times a second, nodding down (degrees).
    float LungeDistance = 0.3f;
    float LungesPerSecond = 1;
    float LungePitch = 12;
    // Fire: kicks back this far, settling in RecoilTime; repeats every RecoilPeriod while held.
    float RecoilDistance = 0.15f;
    float RecoilTime = 0.15f;
    float RecoilPeriod = 0.3f;
    // Hit: a flash of this colour on every part with an "emissive" colour, fading in FlashTime,
    // and a shake of this many units.
    Color FlashColor{1, 0.25f, 0.2f, 1};
    float FlashTime = 0.25f;
    float ShakeDistance = 0.05f;

    void describe(Fields& f) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Parameters: an unknown name reads false; setting one creates it.
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    // Every parameter set so far, with its value.
    std::unordered_map<std::string, bool> parameters() const;

    // One step of the motions by `dt` seconds (the animation phase calls it).
    void step(float dt);
    // The two halves of a step: the motions and this object's pose, which touch nothing
    // else (true when the flash has work to do), then the flash, which tints the parts below.
    bool stepMotion(float dt);
    void applyFlash();
    // Where the motions currently put the object, relative to its rest pose.
    Vec3 offset() const { return offset_; }
    Vec3 rotationOffset() const { return rotationOffset_; }  // Euler degrees
    float flash() const { return flash_; }                   // 0..1
    // The rest pose the offsets apply to; moving the object's part for good goes through here.
    void setRestPose(const Vec3& localPosition, const Quat& localRotation);

    // Sets a parameter on the controller of `obj`'s child `childIndex` (the body of vehicles
    // and enemies is child 2); skipped when that child or its controller is missing.
    static void setBoolOnChild(GameObject& obj, int childIndex, std::string_view name, bool value);

private:
    friend class AnimationService;
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    std::size_t serviceSlot_ = kNoSlot;  // its place in the service's list while registered
    struct Tinted {
        Ref<Component> part;
        Color original;
    };
    void applyPose();
    void restoreFlash();

    // The four parameters the motions read live in place (a crowd sets and reads them every
    // frame); any other name goes to the map.
    enum Motion { kWalk, kBite, kFire, kHit, kMotions };
    static int motionOf(std::string_view name);
    bool motion_[kMotions] = {};
    bool motionSet_[kMotions] = {};
    std::unordered_map<std::string, bool> bools_;
    Vec3 restPosition_{0, 0, 0};
    Quat restRotation_{1, 0, 0, 0};
    bool hasRest_ = false;
    // Motion state.
    float walkPhase_ = 0;   // in steps
    float walkWeight_ = 0;  // eases in and out, 0..1
    float bitePhase_ = 0;   // in lunges
    float biteWeight_ = 0;
    float recoilAge_ = 1e9f;  // seconds since the last kick
    float flash_ = 0;
    float shakePhase_ = 0;
    bool wasFiring_ = false;
    bool wasHit_ = false;
    Vec3 offset_{0, 0, 0};
    Vec3 rotationOffset_{0, 0, 0};
    std::vector<Tinted> tinted_;
};

}  // namespace ts
