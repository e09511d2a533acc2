// Vehicle death and scoring: a vehicle the player's vehicle hit last is counted once, with the
// kill counter rewritten; every other death is not.
#include "vehicle/TankIsDead.h"

#include "platform/physics/Physics.h"
#include "vehicle/GameManager.h"
#include "vehicle/TankController.h"
#include "vehicle/TankGame.h"
#include "vehicle/TankHUD.h"
#include "vehicle/TankPlayer.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// A battle with the player's vehicle under control, an enemy tank that credits its death, and
// another vehicle; 2 kills so far at level 4.
struct Battle {
    VehicleWorld w;
    TankController* control = nullptr;
    Vehicle player, enemy, other;

    Battle() {
        GameObject* rig = w.createObject("Rig");
        control = rig->addComponent<TankController>();
        rig->addComponent<TankHUD>();  // the manager asks it to show the menu while searching
        w.createObject("GameManager")->addComponent<GameManager>();
        player = w.vehicle("Player");
        player.root->addComponent<TankPlayer>()->IsMine = true;
        enemy = w.vehicle("EnemyTank", {.tag = "Enemy", .position = {0, 0, 20}});
        enemy.root->addComponent<TankIsDead>();
        other = w.vehicle("OtherTank", {.tag = "Enemy", .position = {20, 0, 0}});
        w.controller->levelselected = 4;
        w.controller->Enemieskilled = 2;
        w.counter->text = "2 / 5";
        w.frame();
        EXPECT_EQ(control->TargetTank.get(), player.tank);
    }
    void hit(Vehicle& target, Vehicle& from, int damage) {
        target.tank->ApplyDamage(DamagePack{damage, Ref<GameObject>(from.root)});
    }
    int kills() const { return w.controller->Enemieskilled; }
};

struct Scoring : ::testing::Test, Battle {};

}  // namespace

TEST_F(Scoring, AVehicleLastHitByThePlayerIsCountedOnce) {
    hit(enemy, player, 60);
    EXPECT_EQ(kills(), 2);
    hit(enemy, player, 60);
    EXPECT_EQ(kills(), 3);
    EXPECT_EQ(w.counter->text, "3 / 5");
    // A further hit at 0 in the same frame is taken, but the death runs once.
    EXPECT_EQ(enemy.tank->HP, -20);
    hit(enemy, player, 60);
    w.frame();
    EXPECT_EQ(kills(), 3);
}

TEST(ScoringCases, DeathsThePlayerDidNotDealAreNotCounted) {
    struct Case {
        const char* why;
        std::function<void(Battle&)> kill;
    };
    std::vector<Case> cases{
        {"tilted until dead: no hit on record",
         [](Battle& s) {
             s.enemy.tank->HP = 3;
             ts::test::roll(*s.enemy.tank, 90);
             s.w.frame();
         }},
        {"last hit by another vehicle after the player's",
         [](Battle& s) {
             s.hit(s.enemy, s.player, 50);
             s.hit(s.enemy, s.other, 50);
         }},
        {"the player has no vehicle under control",
         [](Battle& s) {
             s.control->TargetTank = nullptr;
             s.player.root->getComponent<TankPlayer>()->IsMine = false;
             s.w.frame();
             s.hit(s.enemy, s.player, 100);
         }},
    };
    for (auto& c : cases) {
        Battle s;
        Ref<GameObject> enemyRoot(s.enemy.root);
        c.kill(s);
        s.w.frame();
        EXPECT_FALSE(enemyRoot) << c.why;  // it did die
        EXPECT_EQ(s.kills(), 2) << c.why;
        EXPECT_EQ(s.w.counter->text, "2 / 5") << c.why;
        EXPECT_TRUE(s.w.engineErrors().empty()) << c.why;
    }
}

TEST_F(Scoring, ADeathMessageWithoutAVehicleOrManagerDoesNothing) {
    auto* bare = w.createObject("Crate")->addComponent<TankIsDead>();
    w.sendMessage(bare->gameObject(), "OnDead");
    EXPECT_EQ(kills(), 2);
    // No GameManager in the battle: nothing either.
    TankGame::TankGameManager = nullptr;
    enemy.tank->LatestHit = player.root;
    w.sendMessage(*enemy.root, "OnDead");
    EXPECT_EQ(kills(), 2);
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(Scoring, ThePlayersShellDestroysAnEnemyTankAndCountsOnce) {
    auto* box = enemy.root->addComponent<BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {2.6f, 2.6f, 2.6f};
    player.launchers[0]->Damage = 150;
    player.tank->FireWeapon();
    w.runSeconds(1);
    EXPECT_EQ(kills(), 3);
    EXPECT_EQ(w.counter->text, "3 / 5");
}
