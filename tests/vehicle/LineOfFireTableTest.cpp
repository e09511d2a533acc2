// The reticle tells the truth for every shop tank and each of its weapons: aimed by the stick
// across and around a crawler, a brute, an enemy tank and a war factory 5, 15 and 40 units
// ahead, every shot taken while the line of fire was on the target (the reticle red) hits it,
// and - for a weapon without blast - every shot taken while it was not misses. The real
// templates, the real physics and the battle's own hit hooks.
#include "VehicleWorld.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/BattleHooks.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "enemies/Warfactory.h"
#include "platform/kits/AIDriver.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"
#include "vehicle/LineOfFire.h"
#include "vehicle/Tank.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ts::test {
namespace {

struct Target {
    const char* name;
    const char* file;
    float halfDepth;  // from its position to its face towards the shooter
};

constexpr Target kTargets[] = {
    {"Crawler", "templates/enemies/Crawler.json", 0.8f},
    {"Brute", "templates/enemies/Brute.json", 0.9f},
    {"EnemyTank", "templates/vehicles/EnemyTank.json", 1.9f},
    {"Warfactory", "templates/enemies/Warfactory.json", 4.f},
};

struct FireCase {
    const char* vehicle;
    Target target;
    float gap;  // from the shooter's position to the target's near face, straight ahead
};

std::string caseName(const FireCase& c) {
    return std::string(c.vehicle) + "_" + c.target.name + "_" + std::to_string(static_cast<int>(c.gap));
}

void PrintTo(const FireCase& c, std::ostream* os) { *os << caseName(c); }

// Stick aims, in degrees from the gun's rest: across the target at rest pitch, and up and
// down through it straight ahead.
constexpr float kYaws[] = {-14, -9, -6, -4, -3, -2, -1.5f, -1, -0.5f, 0, 0.5f, 1, 1.5f, 2, 3, 4, 6, 9, 14};
constexpr float kPitches[] = {-10, -7, -5, -3, -2, -1, 1, 2, 3, 5, 8, 12};

class LineOfFireTable : public ::testing::TestWithParam<FireCase> {};

TEST_P(LineOfFireTable, EveryShotTakenWhileTheReticleIsRedHitsAndNoOtherDoes) {
    const FireCase c = GetParam();
    VehicleWorld w;
    GameObject* ground = w.createObject("Ground");
    ground->addComponent<BoxCollider>()->center = {0, -0.5f, 0};
    ground->getComponent<BoxCollider>()->size = {300, 1, 300};
    w.createObject("Hooks")->addComponent<BattleHooks>();
    SceneFiles files(assetsRoot());
    GameObject* shooterTemplate = files.loadTemplate(w, std::string("templates/vehicles/") + c.vehicle + ".json");
    GameObject* targetTemplate = files.loadTemplate(w, c.target.file);
    ASSERT_TRUE(shooterTemplate && targetTemplate);
    GameObject* shooter = w.instantiate(*shooterTemplate, {0, 0, 0}, math::identity());
    // Facing the shooter, as an enemy coming at it would.
    GameObject* target = w.instantiate(*targetTemplate, {0, 0, c.gap + c.target.halfDepth}, math::euler(0, 180, 0));
    if (auto* ai = target->getComponent<AIDriver>()) ai->setEnabled(false);
    if (auto* chase = target->getComponent<EnemyNavMeshMovement>()) chase->setEnabled(false);
    if (auto* agent = target->getComponent<NavAgent>()) agent->setEnabled(false);
    // Tough enough to take every shell and stay where it stands.
    auto* health = target->getComponent<Ai_Damaged>();
    if (health) health->My_Health = 1e6f;
    DamageBase* base = target->getComponent<Tank>();
    if (!base) base = target->getComponent<Warfactory>();
    if (base) base->HP = 1000000;
    ASSERT_TRUE(health || base);
    const std::function<float()> damageTaken = [&] {
        return health ? 1e6f - health->My_Health : static_cast<float>(1000000 - base->HP);
    };
    w.runSeconds(0.5f);  // both settle on the ground

    Tank* tank = shooter->getComponent<Tank>();
    ASSERT_TRUE(tank && tank->weapon);
    WeaponController& weapons = *tank->weapon;
    const float step = tank->TurretSpeed * w.dt() * 2;
    // The stick, one frame: to the given yaw and pitch through the aiming formulas.
    auto aimTo = [&](float yaw, float pitch) {
        tank->Aim(Vec2((yaw - tank->stickYaw()) / step, (pitch - tank->stickPitch()) / step));
        w.frame();
        ASSERT_NEAR(tank->stickYaw(), yaw, 1e-3f);
        ASSERT_NEAR(tank->stickPitch(), pitch, 1e-3f);
    };

    for (std::size_t index = 0; index < weapons.WeaponLists.size(); ++index) {
        weapons.currentIndex = static_cast<int>(index);
        weapons.showCurrent();
        WeaponLauncher& launcher = *weapons.currentWeapon();
        const std::string weapon = launcher.gameObject().name;
        int onTarget = 0, offTarget = 0;
        auto shoot = [&](float yaw, float pitch) {
            aimTo(yaw, pitch);
            if (HasFatalFailure()) return;
            const LineOfFire fire = LineOfFire::trace(launcher);
            const bool red = fire.damaging && &fire.struck->root() == target;
            const float before = damageTaken();
            for (int i = 0; launcher.reloading() && i < 600; ++i) w.frame();
            ASSERT_FALSE(launcher.reloading());
            tank->FireWeapon();
            // The shell's flight to the far side of the target, and the weapon ready again.
            const float flight = (c.gap + 2 * c.target.halfDepth + 5) / launcher.ProjectileSpeed;
            w.runSeconds(std::max(flight, launcher.FireInterval) + 0.1f);
            const bool hit = damageTaken() > before;
            const std::string at = weapon + " at yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch) +
                                   " (line of fire on " + (fire.struck ? fire.struck->name : std::string("nothing")) +
                                   " at " + std::to_string(fire.range) + ")";
            if (red) {
                ++onTarget;
                EXPECT_TRUE(hit) << caseName(c) << ": red but missed, " << at;
            } else {
                ++offTarget;
                // A blast that lands beside the target still hurts it; a plain shell does not.
                if (launcher.ExplosionRadius <= 0) {
                    EXPECT_FALSE(hit) << caseName(c) << ": not red but hit, " << at;
                }
            }
        };
        for (float yaw : kYaws) shoot(yaw, 0);
        for (float pitch : kPitches) shoot(0, pitch);
        if (HasFatalFailure()) return;
        // Some aims found the target (a factory 5 units ahead fills every aim tried; every
        // other case has shots on both sides of its edges).
        EXPECT_GT(onTarget, 0) << caseName(c) << " " << weapon << ": the reticle was never red";
        if (c.gap > 5 || c.target.halfDepth < 4) {
            EXPECT_GT(offTarget, 0) << caseName(c) << " " << weapon << ": the reticle was never off the target";
        }
    }
    EXPECT_TRUE(w.engineErrors().empty()) << w.engineErrors().front();
}

std::vector<FireCase> allCases() {
    std::vector<FireCase> out;
    for (const char* v : {"LightTank", "MediumTank", "HeavyTank"})
        for (const Target& t : kTargets)
            for (float gap : {5.f, 15.f, 40.f}) out.push_back({v, t, gap});
    return out;
}

INSTANTIATE_TEST_SUITE_P(ShopTanks, LineOfFireTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<FireCase>& info) { return caseName(info.param); });

}  // namespace
}  // namespace ts::test
