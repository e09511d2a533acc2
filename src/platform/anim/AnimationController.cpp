// AnimationController: parameters, the procedural motions and the hit flash.
#include "platform/anim/AnimationController.h"

#include "platform/anim/AnimationService.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

namespace ts {

TS_REGISTER(AnimationController, Component) {}

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kEaseRate = 6;  // weights reach their target in about a sixth of a second

// Moves in a straight line and stops exactly at the target. From 0 to 1 with dt 0.05 the step is
// 0.3, giving 0.3, 0.6, 0.9 and 1.
float easeTowards(float value, float target, float dt) {
    float d = kEaseRate * dt;
    return value < target ? std::min(target, value + d) : std::max(target, value - d);
}

Color mixColor(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The "emissive" colour field of a component, if it has one.
Color* emissiveOf(Component& c) { return typedField<Color>(c, "emissive"); }
}  // namespace

void AnimationController::describe(Fields& f) {
    f("BobHeight", BobHeight);
    f("StepsPerSecond", StepsPerSecond);
    f("SwayDegrees", SwayDegrees);
    f("LungeDistance", LungeDistance);
    f("LungesPerSecond", LungesPerSecond);
    f("LungePitch", LungePitch);
    f("RecoilDistance", RecoilDistance);
    f("RecoilTime", RecoilTime);
    f("RecoilPeriod", RecoilPeriod);
    f("FlashColor", FlashColor);
    f("FlashTime", FlashTime);
    f("ShakeDistance", ShakeDistance);
    f.state("flash", flash_);
}

void AnimationController::awake() {
    // A rest pose given through setRestPose() before this runs is kept.
    if (!hasRest_) setRestPose(transform().localPosition(), transform().localRotation());
}

void AnimationController::onEnable() { world().service<AnimationService>().add(this); }

void AnimationController::onDisable() {
    if (auto* s = world().findService<AnimationService>()) s->remove(this);
    restoreFlash();
    flash_ = 0;
    // With both offsets at zero, applyPose() puts the object back exactly at rest. Without a rest
    // pose it is skipped, as it would write a position nobody has set.
    offset_ = rotationOffset_ = Vec3(0);
    if (hasRest_) applyPose();
}

void AnimationController::onDestroy() {
    // The service was handed a bare this pointer, which must not stay with it once the component
    // is gone.
    if (auto* s = world().findService<AnimationService>()) s->remove(this);
}

namespace {
constexpr const char* kMotionNames[] = {"Walk", "Bite", "Fire", "Hit"};  // in Motion's order
}  // namespace

// The match is exact, case included. The result -1 sends a name to bools_, so a motion's name is
// not stored there.
int AnimationController::motionOf(std::string_view name) {
    for (int i = 0; i < kMotions; ++i)
        if (name == kMotionNames[i]) return i;
    return -1;
}

void AnimationController::setBool(std::string_view name, bool value) {
    if (int m = motionOf(name); m >= 0) {
        motion_[m] = value;
        motionSet_[m] = true;
    } else {
        bools_[std::string(name)] = value;
    }
}

bool AnimationController::getBool(std::string_view name) const {
    if (int m = motionOf(name); m >= 0) return motion_[m];
    auto it = bools_.find(std::string(name));
    return it != bools_.end() && it->second;
}

std::unordered_map<std::string, bool> AnimationController::parameters() const {
    std::unordered_map<std::string, bool> all = bools_;
    for (int i = 0; i < kMotions; ++i)
        if (motionSet_[i]) all[kMotionNames[i]] = motion_[i];
    return all;
}

void AnimationController::setRestPose(const Vec3& localPosition, const Quat& localRotation) {
    restPosition_ = localPosition;
    restRotation_ = localRotation;
    hasRest_ = true;
}

void AnimationController::setBoolOnChild(GameObject& obj, int childIndex, std::string_view name, bool value) {
    GameObject* child = obj.childOrNull(childIndex);
    if (!child) return;
    if (auto* c = child->getComponent<AnimationController>()) c->setBool(name, value);
}

void AnimationController::step(float dt) {
    // The return value says whether a tint has to be drawn or undone, which spares the colour work
    // on all other steps.
    if (stepMotion(dt)) applyFlash();
}

bool AnimationController::stepMotion(float dt) {
    if (dt < 0) dt = 0;
    const bool walking = motion_[kWalk];
    const bool biting = motion_[kBite];
    const bool firing = motion_[kFire];
    const bool hit = motion_[kHit];

    Vec3 pos(0);
    Vec3 rot(0);

    // Walk: a bob on every step, swaying from side to side.
    walkWeight_ = easeTowards(walkWeight_, walking ? 1.f : 0.f, dt);
    // Tests the weight and not the flag, so the bob fades out after walking stops; the phase
    // restarts once the weight reaches 0.
    if (walkWeight_ > 0) {
        // Wraps at 2 because the sine needs two steps for a full swing: each step is one bob, and
        // the sway changes side with every step.
        walkPhase_ = std::fmod(walkPhase_ + StepsPerSecond * dt, 2.f);
        float s = std::sin(kPi * walkPhase_);
        pos.y += BobHeight * std::abs(s) * walkWeight_;
        rot.z += SwayDegrees * s * walkWeight_;
    } else {
        walkPhase_ = 0;
    }

    // Bite: a forward lunge with a nod, once per cycle.
    biteWeight_ = easeTowards(biteWeight_, biting ? 1.f : 0.f, dt);
    if (biteWeight_ > 0) {
        bitePhase_ = std::fmod(bitePhase_ + LungesPerSecond * dt, 1.f);
        float s = std::sin(kPi * bitePhase_);
        // The squared sine is flat at both ends of the cycle, so the wrap from 1 to 0 causes no
        // jerk; the lunge peaks at phase 0.5.
        float pulse = s * s;
        pos.z += LungeDistance * pulse * biteWeight_;
        rot.x += LungePitch * pulse * biteWeight_;
    } else {
        bitePhase_ = 0;
    }

    // Fire: a kick back when firing starts and again every period while it lasts.
    recoilAge_ += dt;
    // A reset age gives the full kick in this same step. Halfway through RecoilTime k is 0.25, and
    // a kick already begun plays out even if firing stops.
    if (firing && (!wasFiring_ || recoilAge_ >= RecoilPeriod)) recoilAge_ = 0;
    wasFiring_ = firing;
    if (RecoilTime > 0 && recoilAge_ < RecoilTime) {
        float k = 1 - recoilAge_ / RecoilTime;
        k *= k;
        pos.z -= RecoilDistance * k;
        rot.x -= 3 * k;
    }

    // Hit: a flash and a shake that fade out.
    if (hit && !wasHit_) {
        flash_ = 1;
        shakePhase_ = 0;
    }
    wasHit_ = hit;
    if (flash_ > 0) {
        shakePhase_ += dt;
        pos.x += ShakeDistance * flash_ * std::sin(shakePhase_ * 70);
        pos.y += ShakeDistance * flash_ * std::cos(shakePhase_ * 53) * 0.5f;
        // With FlashTime 0.25 and dt 0.05 the flash drops by 0.2 a step. A FlashTime of zero or
        // less ends it at once and avoids the division.
        flash_ = FlashTime > 0 ? std::max(0.f, flash_ - dt / FlashTime) : 0;
    }

    offset_ = pos;
    rotationOffset_ = rot;
    applyPose();
    // In the step where the flash reaches 0 the tinted parts still wait for their own colours, so
    // tinted_ counts too.
    return flash_ > 0 || !tinted_.empty();
}

void AnimationController::applyPose() {
    Transform& t = transform();
    // Built from the rest pose each time, so offsets don't pile up. Turning the offset by the rest
    // rotation makes the lunge follow the object's own forward axis.
    t.setLocalPosition(restPosition_ + restRotation_ * offset_);
    t.setLocalRotation(restRotation_ * math::euler(rotationOffset_));
}

void AnimationController::applyFlash() {
    if (flash_ <= 0) {
        restoreFlash();
        return;
    }
    // The colours are captured once per flash. A new hit during the fade finds the list filled, so
    // a tinted colour is not mistaken for an original.
    if (tinted_.empty()) {
        for (Component* c : gameObject().getComponentsInChildren<Component>(true))
            if (Color* e = emissiveOf(*c)) tinted_.push_back({Ref<Component>(c), *e});
    }
    for (auto& t : tinted_)
        if (Component* c = t.part.get())
            if (Color* e = emissiveOf(*c)) *e = mixColor(t.original, FlashColor, flash_);
}

void AnimationController::restoreFlash() {
    for (auto& t : tinted_)
        if (Component* c = t.part.get())
            if (Color* e = emissiveOf(*c)) *e = t.original;
    // An empty list makes the next flash read the colours afresh, including changes made in
    // between.
    tinted_.clear();
}

}  // namespace ts
