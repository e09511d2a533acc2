// The kits' hooks as a battle wires them: the first-person player's health, death and bites
// reach the battle controller and the chasing enemies' flag; the player's shells and the
// first-person weapon give a chasing enemy's own health one hit, other vehicles' shells do not.
#include "enemies/BattleHooks.h"

#include "enemies/Ai_Damaged.h"
#include "platform/kits/FirstPerson.h"
#include "platform/kits/KitHooks.h"
#include "platform/physics/Physics.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// Runs a BattleHooks component in a vehicle world and checks the routes by which damage crosses
// between the kits and the game. Bites go in through a static flag and come out as player health,
// death goes from the KitHooks service to the battle controller, and shells and first-person shots
// end in an enemy's My_Health. The tests read the outcome from component fields and from log
// lines.
struct Hooks : ::testing::Test {
    VehicleWorld w;
    void SetUp() override { w.createObject("Hooks")->addComponent<BattleHooks>(); }

    // A chasing enemy's health on a solid object standing at `at`.
    Ai_Damaged* enemyAt(const Vec3& at) {
        GameObject* o = w.createObject("Enemy");
        o->tag = "Enemy";
        o->transform().setPosition(at);
        auto* box = o->addComponent<BoxCollider>();
        // With a height of 2.2 around a centre at 1, the box spans from 0.1 below the object's
        // position to 2.1 above it.
        box->center = {0, 1, 0};
        box->size = {2.2f, 2.2f, 2.2f};
        auto* health = o->addComponent<Ai_Damaged>();
        health->My_Health = 100;
        health->Damage = 25;
        return health;
    }
    FirstPersonPlayer* firstPerson() {
        GameObject* o = w.createObject("FirstPerson");
        o->tag = "Player";
        auto* p = o->addComponent<FirstPersonPlayer>();
        return p;
    }
};

}  // namespace

TEST_F(Hooks, FirstPersonBitesComeThroughTheFlagAndReportTheHealth) {
    FirstPersonPlayer* fp = firstPerson();
    w.frame();
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    // Raised twice on purpose: a flag cannot count, so the next frame must take a single bite. The
    // health of 60 is then reported as the fraction 0.6.
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    w.frame();
    EXPECT_EQ(fp->health(), 60);
    EXPECT_FALSE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    EXPECT_TRUE(w.logged("value 0.6"));
    EXPECT_FLOAT_EQ(w.healthBar->value(), 0.6f);
    w.frame();
    EXPECT_EQ(fp->health(), 60);  // one raised flag, one bite
}

TEST_F(Hooks, TheFirstPersonPlayersDeathFailsTheBattle) {
    w.frame();
    // Reported straight through the service with no first-person player in the world, so only the
    // link from a death to the controller is under test.
    w.service<KitHooks>().reportDeath();
    EXPECT_TRUE(w.controller->failbool);
}

TEST_F(Hooks, OnlyThePlayersShellsGiveAChasingEnemyAHit) {
    struct Case {
        const char* shooterTag;
        float health;
        int logged;
    };
    for (Case c : std::vector<Case>{{"Player", 75, 1}, {"Enemy", 100, 0}}) {
        // Each case gets its own world, so neither a shell nor a log line from one shooter can
        // count for the other.
        VehicleWorld g;
        g.createObject("Hooks")->addComponent<BattleHooks>();
        Vehicle shooter = g.vehicle("Shooter", {.tag = c.shooterTag});
        GameObject* o = g.createObject("Enemy");
        o->transform().setPosition({0, 0, 20});
        auto* box = o->addComponent<BoxCollider>();
        box->center = {0, 1, 0};
        box->size = {2.2f, 2.2f, 2.2f};
        auto* health = o->addComponent<Ai_Damaged>();
        health->My_Health = 100;
        health->Damage = 25;
        g.frame();
        shooter.tank->FireWeapon();
        // The shell needs simulated time to cover the 20 units to the target.
        g.runSeconds(1);
        EXPECT_FLOAT_EQ(health->My_Health, c.health) << c.shooterTag;
        EXPECT_EQ(g.linesStartingWith("Yes Its Working").size(), static_cast<std::size_t>(c.logged)) << c.shooterTag;
        // Both shooters must really have fired, or the untouched health of 100 in the Enemy case
        // would prove nothing.
        EXPECT_EQ(shooter.launchers[0]->shotsFired(), 1);
    }
}

TEST_F(Hooks, TheFirstPersonWeaponGivesOneHitPerShot) {
    Ai_Damaged* enemy = enemyAt({0, 0, 10});
    FirstPersonPlayer* fp = firstPerson();
    fp->transform().setPosition({0, -1, 0});  // the head at the enemy's chest height
    w.frame();
    auto* gun = fp->gameObject().getComponentInChildren<FirstPersonWeapon>();
    ASSERT_TRUE(gun);
    // No frame runs between the shot and the checks, so the hit must land inside fire(): 100 - 25
    // = 75.
    EXPECT_TRUE(gun->fire());
    EXPECT_FLOAT_EQ(enemy->My_Health, 75);
    EXPECT_TRUE(enemy->Im_Hit);
    EXPECT_EQ(w.linesStartingWith("Yes Its Working").size(), 1u);
}

TEST_F(Hooks, ObjectsWithoutEnemyHealthAreLeftToTheKit) {
    GameObject* crate = w.createObject("Crate");
    EXPECT_FALSE(BattleHooks::hitEnemyHealth(*crate));
    // The same question asked through the service, which must give the same answer as the static
    // function.
    EXPECT_FALSE(w.service<KitHooks>().hitDamageable(*crate));
    EXPECT_TRUE(w.linesStartingWith("Yes Its Working").empty());
}
