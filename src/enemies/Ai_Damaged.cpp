// Ai_Damaged: one hit, and the death inside the hit that empties the health.
#include "enemies/Ai_Damaged.h"

#include "battle/GameController.h"
#include "enemies/PlayerHits.h"
#include "platform/anim/AnimationController.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Effects.h"

#include <algorithm>

using namespace ts;

TS_REGISTER(Ai_Damaged, ts::Component) {
    ops("Get_Damage", &Ai_Damaged::Get_Damage);
    ops("HitFlashOff", &Ai_Damaged::HitFlashOff);
    ops.listEnabled();  // the battle HUD's health bars
}

namespace {
constexpr int kAnimatedChild = 2;    // the enemy's body, as the chasing behaviour animates it
constexpr float kFlashHold = 0.12f;  // seconds the "Hit" flag stays up: one animation step sees it

// The body's size, from its collider: debris and smoke to match.
float bodyScale(const GameObject& enemy) {
    if (const auto* capsule = enemy.getComponent<CapsuleCollider>()) return std::max(1.f, capsule->height / 1.6f);
    return 1;
}
}  // namespace

void Ai_Damaged::HitFlashOff() { AnimationController::setBoolOnChild(gameObject(), kAnimatedChild, "Hit", false); }

void Ai_Damaged::Get_Damage() {
    World& w = world();
    w.log().write(" 1");
    Im_Hit = true;
    // Already dead: a second hit in the frame of the death finds the object still there (it
    // goes at the end of the frame) and must not count the kill again.
    if (!(My_Health > 0)) return;
    w.log().write(" 2");
    fullHealth_ = fullHealth();
    My_Health -= Damage;
    // Every caller is the player's weapon: the hit mark at the reticle hears of it.
    w.service<PlayerHits>().noteHit(!(My_Health > 0));
    if (My_Health > 0) {
        AnimationController::setBoolOnChild(gameObject(), kAnimatedChild, "Hit", true);
        invoke("HitFlashOff", kFlashHold);
        return;
    }
    w.log().write(" 3");

    GameObject& self = gameObject();
    const float scale = bodyScale(self);
    w.service<Effects>().spawnBurst(self.transform().position() + Vec3(0, 0.8f * scale, 0), scale);
    Dead_Dear->setActive(true);
    // Upright, whatever way the enemy faced.
    w.instantiate(*Dead_Dear, self.transform().position(), math::identity());

    GameController::_instance->creditKill();
    w.destroy(&self);
}
