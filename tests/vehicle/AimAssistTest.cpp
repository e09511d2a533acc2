// The aim help on the real starter tank, through its controller and the virtual input: the
// same aim input turns the gun more slowly while the line of fire crosses an enemy, a near
// enemy a few degrees off draws the line onto itself, and neither happens for an enemy
// behind a wall, too far off the line or too far away.
#include "VehicleWorld.h"
#include "enemies/BattleHooks.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"
#include "vehicle/AimAssist.h"
#include "vehicle/LineOfFire.h"
#include "vehicle/TankController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

// The starter tank on open ground with its controller and aim help, and nothing else.
struct AimRange {
    AimRange() {
        GameObject* ground = w.createObject("Ground");
        ground->addComponent<BoxCollider>()->center = {0, -0.5f, 0};
        ground->getComponent<BoxCollider>()->size = {300, 1, 300};
        w.createObject("Hooks")->addComponent<BattleHooks>();
        SceneFiles files(assetsRoot());
        GameObject* tpl = files.loadTemplate(w, "templates/vehicles/LightTank.json");
        crawlerTemplate = files.loadTemplate(w, "templates/enemies/Crawler.json");
        tank = w.instantiate(*tpl, {0, 0, 0}, math::identity())->getComponent<Tank>();
        GameObject* rig = w.createObject("Rig");
        controller = rig->addComponent<TankController>();
        controller->TargetTank = tank;
        assist = rig->addComponent<AimAssist>();
        w.runSeconds(0.3f);
    }

    // A crawler standing still `distance` units from the gun's line at rest, `degrees` to its right.
    GameObject* crawlerAt(float distance, float degrees) {
        const float a = degrees / kRad2Deg;
        GameObject* c = w.instantiate(*crawlerTemplate, {distance * std::sin(a), 0, distance * std::cos(a)},
                                      math::euler(0, 180, 0));
        c->getComponent<EnemyNavMeshMovement>()->setEnabled(false);
        c->getComponent<NavAgent>()->setEnabled(false);
        w.frame();
        return c;
    }
    // Degrees the turret turned right while the aim input was held for `seconds`.
    float turnedRight(float axis, float seconds) {
        const float before = tank->stickYaw();
        w.service<Input>().scripted().setAxis("Mouse X", axis);
        w.runSeconds(seconds);
        w.service<Input>().scripted().setAxis("Mouse X", 0);
        return tank->stickYaw() - before;
    }
    bool onTarget() { return LineOfFire::trace(*tank->weapon->currentWeapon()).damaging; }

    VehicleWorld w;
    GameObject* crawlerTemplate = nullptr;
    Tank* tank = nullptr;
    TankController* controller = nullptr;
    AimAssist* assist = nullptr;
};

TEST(AimHelp, TheSameInputTurnsSlowerWhileTheLineOfFireCrossesAnEnemy) {
    AimRange r;
    // Far enough that the pull stays out of it: only the slow-down acts.
    const float free = r.turnedRight(0.2f, 0.25f);
    r.turnedRight(-0.2f, 0.25f);
    r.crawlerAt(r.assist->PullRange + 20, 0);
    ASSERT_TRUE(r.onTarget());
    const float over = r.turnedRight(0.2f, 0.25f);
    EXPECT_NEAR(free, 0.2f * 2 * r.tank->TurretSpeed * 0.25f, 0.1f);
    EXPECT_LT(over, free * 0.6f);
    EXPECT_GT(over, free * r.assist->Slowdown * 0.9f);
}

TEST(AimHelp, ANearEnemyAFewDegreesOffDrawsTheLineOfFireOntoItself) {
    AimRange r;
    r.crawlerAt(12, 6);
    ASSERT_FALSE(r.onTarget());
    r.w.runSeconds(2);
    EXPECT_TRUE(r.onTarget());
    EXPECT_TRUE(r.assist->target());
    EXPECT_GT(r.tank->stickYaw(), 3);
}

TEST(AimHelp, NoPullBeyondItsReachAndNoHelpOutsideTheConeOrThroughAWall) {
    struct Case {
        const char* what;
        float distance, degrees;
        bool wall;
    };
    for (const Case& c : {Case{"beyond the pull's reach", 60, 3, false}, Case{"outside the cone", 12, 30, false},
                          Case{"behind a wall", 12, 6, true}}) {
        SCOPED_TRACE(c.what);
        AimRange fresh;
        GameObject* crawler = fresh.crawlerAt(c.distance, c.degrees);
        if (c.wall) {
            GameObject* wall = fresh.w.createObject("Wall");
            wall->transform().setPosition(crawler->transform().position() * 0.5f + Vec3(0, 2, 0));
            wall->addComponent<BoxCollider>()->size = {6, 4, 0.5f};
            fresh.w.frame();
        }
        const float yaw = fresh.tank->stickYaw();
        fresh.w.runSeconds(2);
        EXPECT_FLOAT_EQ(fresh.tank->stickYaw(), yaw);
        if (c.distance < fresh.assist->PullRange) {
            // No help at all: the player's own input passes at full speed.
            EXPECT_FALSE(fresh.assist->target());
            EXPECT_NEAR(fresh.turnedRight(0.1f, 0.1f), 0.1f * 2 * fresh.tank->TurretSpeed * 0.1f, 0.05f);
        }
    }
}

}  // namespace
}  // namespace ts::test
