// A small battle for the enemy tests, built in code: a test world with a stand-in battle
// controller (ten panels, the kill counter text; its set-up never runs), flat ground that
// both the navigation mesh and ray casts see, a player, chasing enemies, and a stand-in for
// the vehicle's consumption of the bite flag.
#pragma once

#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/anim/AnimationController.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Text.h"
#include "support/LogLines.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts::test {

// Takes the class-wide bite flag the way the player's vehicle does: once per frame, one hit
// per raised flag.
class BiteTaker : public Component {
    TS_COMPONENT(BiteTaker)
public:
    std::vector<double> hits;  // game time of each hit taken
    void update() override {
        if (!EnemyNavMeshMovement::ApplyDamageToPlayer) return;
        EnemyNavMeshMovement::ApplyDamageToPlayer = false;
        hits.push_back(world().time().time);
    }
};

class EnemyWorld : public TestWorld {
public:
    explicit EnemyWorld(float step = 1.f / 60.f) : TestWorld(step) {
        GameObject* game = createObject("Game");
        controller = game->addComponent<GameController>();
        controller->setEnabled(false);  // a stand-in: only its fields are used
        for (int i = 0; i < 10; ++i) {
            GameObject* p = createObject("Panel" + std::to_string(i), game);
            p->setActive(false);
            controller->Panels.emplace_back(p);
        }
        counter = createObject("Count", game)->addComponent<Text>();
        controller->Enemytextfield = counter;
        GameController::_instance = controller;
    }

    GameObject& blood() { return *controller->Panels.at(BattlePanels::Blood); }

    // Ground whose top face is at y = 0, walkable and solid.
    GameObject* ground(const Vec3& size = {120, 1, 40}) {
        GameObject* o = createObject("Ground");
        o->transform().setPosition({0, -size.y / 2, 0});
        auto* s = o->addComponent<NavSurface>();
        s->size = size;
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }

    GameObject* player(const Vec3& at) {
        GameObject* o = createObject("Player");
        o->tag = "Player";
        o->transform().setPosition(at);
        return o;
    }

    // An enemy in the shape its templates have: agent and chasing on the object, the
    // animation controller on child 2 (left out with `withBody` false).
    EnemyNavMeshMovement* enemy(const Vec3& at, int speed, bool withBody = true) {
        GameObject* o = createObject("Enemy");
        o->transform().setPosition(at);
        o->addComponent<NavAgent>();
        auto* e = o->addComponent<EnemyNavMeshMovement>();
        e->speed = speed;
        if (withBody) {
            createObject("Part0", o);
            createObject("Part1", o);
            createObject("Body", o)->addComponent<AnimationController>();
        }
        return e;
    }

    static AnimationController* anim(EnemyNavMeshMovement* e) {
        GameObject* body = e->gameObject().childOrNull(2);
        return body ? body->getComponent<AnimationController>() : nullptr;
    }

    std::vector<std::string> engineErrors() const { return ts::test::engineErrors(log()); }

    GameController* controller = nullptr;
    Text* counter = nullptr;
};

inline float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace ts::test
