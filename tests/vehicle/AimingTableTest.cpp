// Every shop tank's main gun, left at its rest pitch on flat ground, hits each kind of enemy
// standing straight ahead, near, middling and far: the real templates, the real physics and
// the battle's own hit hooks, one shell a case.
#include "VehicleWorld.h"
#include "battle/GameController.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/BattleHooks.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/kits/AIDriver.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"
#include "vehicle/Tank.h"

#include <gtest/gtest.h>

#include <string>

namespace ts::test {
namespace {

struct AimCase {
    const char* vehicle;
    const char* target;
    float distance;  // from the vehicle's position to the target's, straight ahead
};

std::string caseName(const AimCase& c) {
    return std::string(c.vehicle) + "_" + c.target + "_" + std::to_string(static_cast<int>(c.distance));
}

void PrintTo(const AimCase& c, std::ostream* os) { *os << caseName(c); }

class AimingTable : public ::testing::TestWithParam<AimCase> {};

TEST_P(AimingTable, TheMainGunAtRestHitsATargetStraightAhead) {
    const AimCase c = GetParam();
    VehicleWorld w;
    GameObject* ground = w.createObject("Ground");
    ground->addComponent<BoxCollider>()->center = {0, -0.5f, 0};
    ground->getComponent<BoxCollider>()->size = {200, 1, 200};
    w.createObject("Hooks")->addComponent<BattleHooks>();
    SceneFiles files(assetsRoot());

    GameObject* shooterTemplate = files.loadTemplate(w, std::string("templates/vehicles/") + c.vehicle + ".json");
    GameObject* targetTemplate = files.loadTemplate(
        w, std::string(c.target == std::string("EnemyTank") ? "templates/vehicles/" : "templates/enemies/") + c.target +
               ".json");
    ASSERT_TRUE(shooterTemplate && targetTemplate);
    GameObject* shooter = w.instantiate(*shooterTemplate, {0, 0, 0}, math::identity());
    // Facing the shooter, as an enemy coming at it would.
    GameObject* target = w.instantiate(*targetTemplate, {0, 0, c.distance}, math::euler(0, 180, 0));
    if (auto* ai = target->getComponent<AIDriver>()) ai->setEnabled(false);
    if (auto* chase = target->getComponent<EnemyNavMeshMovement>()) chase->setEnabled(false);
    if (auto* agent = target->getComponent<NavAgent>()) agent->setEnabled(false);
    // Tough enough to take the shell and stay where it stands.
    auto* health = target->getComponent<Ai_Damaged>();
    if (health) health->My_Health = 10000;
    auto* enemyTank = target->getComponent<Tank>();
    if (enemyTank) enemyTank->HP = 10000;
    w.runSeconds(0.5f);  // both settle on the ground

    Tank* tank = shooter->getComponent<Tank>();
    ASSERT_TRUE(tank && tank->weapon);
    ASSERT_EQ(tank->weapon->currentIndex, 0);
    tank->FireWeapon();
    w.runSeconds(1.5f);

    if (health) {
        EXPECT_TRUE(health->Im_Hit) << caseName(c);
        EXPECT_FLOAT_EQ(health->My_Health, 10000 - health->Damage) << caseName(c);
    }
    if (enemyTank) {
        EXPECT_LT(enemyTank->HP, 10000) << caseName(c);
        EXPECT_EQ(enemyTank->LatestHit.get(), shooter) << caseName(c);
    }
    EXPECT_TRUE(w.engineErrors().empty()) << w.engineErrors().front();
}

std::vector<AimCase> allCases() {
    std::vector<AimCase> out;
    for (const char* v : {"LightTank", "MediumTank", "HeavyTank"})
        for (const char* t : {"Crawler", "Brute", "EnemyTank"})
            for (float d : {5.f, 15.f, 40.f}) out.push_back({v, t, d});
    return out;
}

INSTANTIATE_TEST_SUITE_P(ShopTanks, AimingTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<AimCase>& info) { return caseName(info.param); });

}  // namespace
}  // namespace ts::test
