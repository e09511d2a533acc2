// EnemyNavMeshMovement: a ground enemy that re-plans a path to the player every frame, walks
// while the player is out of bite range and bites once a second inside it. A landed bite
// raises the class-wide ApplyDamageToPlayer flag, which the player's vehicle consumes, and
// flashes the battle's blood overlay (panel 8) for half a second.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavPath.h"

#include <optional>

namespace ts {
class AnimationController;
}

class EnemyNavMeshMovement : public ts::Component {
    TS_COMPONENT(EnemyNavMeshMovement)

    static constexpr float kBiteRange = 17.0f;   // world units; a distance equal to it is inside
    static constexpr float kBiteDelay = 1.0f;    // seconds from scheduling a bite to its landing
    static constexpr float kOverlayTime = 0.5f;  // seconds the blood overlay stays up
    static constexpr int kAnimatedChild = 2;     // child carrying the animation controller

    ts::Ref<ts::GameObject> Player;
    int speed = 0;                    // units per second while chasing
    std::optional<ts::NavPath> path;  // made at start, refilled every frame
    ts::Ref<ts::NavAgent> agent;

    // A bite has landed and its damage has not yet been applied (one for the whole class).
    static bool ApplyDamageToPlayer;

    void describe(ts::Fields& f) override {
        f("Player", Player);
        f("speed", speed);
        f("agent", agent);
        f.state("damagebool", damagebool);
    }

    void start() override;
    void update() override;

    // Delayed calls by name.
    void Damage();
    void BloodOff();

    bool bitePending() const { return damagebool; }
    // The frame of this enemy's latest landed bite (-1: none yet), for the HUD's markers.
    std::int64_t lastBiteFrame() const { return lastBiteFrame_; }

private:
    // The agent, resolved through its reference only when the world's structure changed or
    // the reference was set to another one since the last frame (a crowd's agents' entries in
    // the reference table are a cache miss each).
    ts::NavAgent& ownAgent();
    bool inBiteRange() const;
    // "Walk" and "Bite" on the animated child; skipped when the child or its controller is missing.
    void setAnimBools(bool walk, bool bite);
    // A landed bite, seen and heard where it comes from: a strike from the jaws to the
    // vehicle and the enemy's own bite sound.
    void showBite();
    ts::GameObject& bloodOverlay() const;

    bool damagebool = false;
    std::int64_t lastBiteFrame_ = -1;
    // The animated child's controller as last looked up, kept while the world's hierarchy
    // and components stay as they were then (a crowd sets its parameters every frame).
    std::uint64_t animSerial_ = 0;  // the world's structure serial at that look; 0: none yet
    ts::AnimationController* anim_ = nullptr;
    // The agent as last resolved: the world's structure serial then (0: none yet), the
    // reference's target then.
    std::uint64_t agentSerial_ = 0;
    std::uint64_t agentUid_ = 0;
    ts::NavAgent* agent_ = nullptr;
};
