// The shop's vehicles and the enemy tanks on the real Battlefield scene: each shop index brings
// its vehicle as a root object with its armour, weapons, parts and engine sound under the
// player's controls; the enemy tanks hunt the player and credit the player's kills, their gun
// rests level and aims true, and they hold their fire until the battle starts; tanks draw
// their moving treads; a death in the sight leaves the view on the follow camera.
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/anim/AnimationController.h"
#include "platform/kits/AIDriver.h"
#include "platform/kits/FirstPerson.h"
#include "platform/kits/TankCamera.h"
#include "platform/kits/TrackAnimation.h"
#include "platform/kits/WeaponController.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "support/LogLines.h"
#include "vehicle/GameManager.h"
#include "vehicle/Tank.h"
#include "vehicle/TankController.h"
#include "vehicle/TankGame.h"
#include "vehicle/TankIsDead.h"
#include "vehicle/TankPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

std::vector<std::string> engineErrors(World& w) { return ts::test::engineErrors(w.log()); }

GameController& loadBattle(GameWorld& w, int shopIndex) {
    w.store().setInt(keys::weapon, shopIndex);
    w.load(kBattle);
    w.frame();
    w.frame();
    return *GameController::_instance;
}

}  // namespace

TEST(ShopVehicles, EachTankOfTheShopIsARootVehicleUnderThePlayersControls) {
    std::set<float> speeds, turns;
    std::set<int> armours;
    for (int index : {0, 1, 3}) {
        GameWorld w;
        GameController& gc = loadBattle(w, index);
        GameObject& vehicle = *gc.Players.at(index);
        SCOPED_TRACE("shop index " + std::to_string(index));
        EXPECT_EQ(vehicle.name, "Vehicle" + std::to_string(index));
        EXPECT_EQ(vehicle.parent(), nullptr);
        EXPECT_EQ(vehicle.tag, "Player");
        EXPECT_TRUE(vehicle.activeInHierarchy());
        for (int other = 0; other < 4; ++other) {
            if (other == index) continue;
            EXPECT_FALSE(gc.Players.at(other)->activeSelf());
        }

        Tank* tank = vehicle.getComponent<Tank>();
        ASSERT_TRUE(tank);
        EXPECT_EQ(tank->HP, gc.PlayerHealths.at(index));
        EXPECT_EQ(gc.ThisPlayerHealth, tank->HP);
        speeds.insert(tank->TankSpeed);
        turns.insert(tank->TurnSpeed);
        armours.insert(tank->HP);
        ASSERT_TRUE(tank->Turret && tank->MainGun && tank->weapon);
        EXPECT_GE(tank->weapon->WeaponLists.size(), 2u);
        for (auto& launcher : tank->weapon->WeaponLists) EXPECT_EQ(launcher->owner(), &vehicle);
        ASSERT_TRUE(vehicle.childOrNull(2));
        EXPECT_TRUE(vehicle.child(2).getComponent<AnimationController>());
        EXPECT_TRUE(vehicle.getComponentInChildren<TrackAnimation>());
        auto* engine = vehicle.getComponent<AudioSource>();
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->clip, "engine");
        EXPECT_TRUE(engine->loop);
        EXPECT_TRUE(engine->isPlaying());

        auto* control = w.findObjectOfType<TankController>();
        ASSERT_TRUE(control);
        EXPECT_EQ(control->TargetTank.get(), tank);
        EXPECT_EQ(gc.Map->centre.get(), &vehicle);
        EXPECT_EQ(TankGame::TankGameManager->TankControl.get(), control);
        EXPECT_FALSE(gc.Panels.at(BattlePanels::VehicleTwo)->activeSelf());
        EXPECT_TRUE(engineErrors(w).empty()) << engineErrors(w).front();
    }
    EXPECT_EQ(speeds.size(), 3u);
    EXPECT_EQ(turns.size(), 3u);
    EXPECT_EQ(armours.size(), 3u);
}

TEST(ShopVehicles, ShopIndexTwoIsTheFirstPersonCharacterWithItsControlsPanel) {
    GameWorld w;
    GameController& gc = loadBattle(w, 2);
    GameObject& character = *gc.Players.at(2);
    EXPECT_TRUE(character.activeInHierarchy());
    EXPECT_EQ(character.parent(), nullptr);
    auto* player = character.getComponent<FirstPersonPlayer>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->MaxHealth, gc.PlayerHealths.at(2));
    EXPECT_TRUE(character.getComponentInChildren<FirstPersonWeapon>());
    EXPECT_TRUE(gc.Panels.at(BattlePanels::VehicleTwo)->activeSelf());
    EXPECT_FALSE(w.findObjectOfType<TankController>()->TargetTank);

    // Its panel's fire button shoots the character's weapon.
    auto* fire = w.findByPath("Canvas/Vehicle2Panel/FireButton")->getComponent<Button>();
    ASSERT_TRUE(fire);
    int ammo = character.getComponentInChildren<FirstPersonWeapon>()->Ammo;
    EXPECT_TRUE(fire->runClick());
    EXPECT_EQ(character.getComponentInChildren<FirstPersonWeapon>()->Ammo, ammo - 1);
    w.runFrames(5);
    EXPECT_TRUE(engineErrors(w).empty()) << engineErrors(w).front();
}

TEST(ShopVehicles, EnemyTanksAreAIDrivenAndHuntThePlayer) {
    GameWorld w;
    loadBattle(w, 0);
    int found = 0;
    for (auto& root : w.roots()) {
        // The vehicles themselves, not their drivers' navigators.
        if (root->name.rfind("EnemyTank", 0) != 0 || root->name.find(' ') != std::string::npos) continue;
        ++found;
        SCOPED_TRACE(root->name);
        EXPECT_NE(root->tag, "Player");
        EXPECT_TRUE(root->getComponent<Tank>());
        EXPECT_TRUE(root->getComponent<TankIsDead>());
        auto* driver = root->getComponent<AIDriver>();
        ASSERT_TRUE(driver);
        EXPECT_NE(std::find(driver->TargetTags.begin(), driver->TargetTags.end(), "Player"), driver->TargetTags.end());
    }
    EXPECT_GE(found, 1);
    // The bites of the chasing enemies find the player's vehicle, not an enemy tank.
    EXPECT_EQ(w.findWithTag("Player"), GameController::_instance->Players.at(0).get());
}

TEST(ShopVehicles, AnEnemyTankDestroyedByThePlayersShellIsCountedOnce) {
    GameWorld w;
    w.store().setInt(keys::normal, 1);
    w.store().setInt(keys::Level, 2);
    GameController& gc = loadBattle(w, 0);
    ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
    w.callOperation(gc, "StartGame");
    w.frame();
    GameObject& player = *gc.Players.at(0);
    GameObject* enemy = w.findByPath("EnemyTank0");
    ASSERT_TRUE(enemy);
    enemy->getComponent<AIDriver>()->setEnabled(false);  // standing still, in the line of fire
    enemy->getComponent<Tank>()->HP = 20;
    Vec3 ahead = player.transform().position() + player.transform().forward() * 20.f;
    enemy->transform().setPosition(ahead);
    Ref<GameObject> enemyRef(enemy);
    w.frame();

    w.input->holdButton("Fire1");
    w.frame();
    w.input->releaseButton("Fire1");
    w.runSeconds(1);
    EXPECT_FALSE(enemyRef);
    EXPECT_EQ(gc.Enemieskilled, 1);
    EXPECT_EQ(gc.Enemytextfield->text, "1 / 3");
    w.runSeconds(1);
    EXPECT_EQ(gc.Enemieskilled, 1);
    EXPECT_TRUE(engineErrors(w).empty()) << engineErrors(w).front();
}

// Looking through a tank's sight when it is destroyed: the view falls back to the rig's follow
// camera, which stays in the battle, instead of keeping the camera that went with the tank.
TEST(ShopVehicles, ADeathInTheSightFallsBackToTheFollowCamera) {
    for (int index : {0, 1, 3}) {
        SCOPED_TRACE("shop index " + std::to_string(index));
        GameWorld w;
        w.store().setInt(keys::normal, 1);
        GameController& gc = loadBattle(w, index);
        ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
        ASSERT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
        w.frame();
        auto* controller = w.findObjectOfType<TankController>();
        ASSERT_TRUE(w.runUntil([&] { return static_cast<bool>(controller->TargetTank); }, 1));
        Camera* follow = controller->getComponent<Camera>();
        ASSERT_EQ(Camera::active(w), follow);

        w.input->tapButton("Fire2");
        w.runFrames(2);
        Camera* sight = Camera::active(w);
        ASSERT_NE(sight, nullptr);
        ASSERT_EQ(sight->gameObject().name, "Sight");

        Tank& tank = *controller->TargetTank;
        tank.ApplyPlayerDamage(tank.HP + 1);
        w.runFrames(2);
        EXPECT_FALSE(controller->TargetTank) << "the tank was destroyed";
        EXPECT_EQ(Camera::active(w), follow);
        EXPECT_EQ(controller->getComponent<TankCamera>()->currentCamera(), follow);
        EXPECT_TRUE(engineErrors(w).empty());
    }
}

// The enemy tank's gun rests level - its barrel and muzzle ahead at the gun's height, not
// turned into the ground - and point aiming still lines it up with a target below it, level
// with it or above it.
TEST(ShopVehicles, TheEnemyTanksGunRestsLevelAndAimsAtItsTarget) {
    GameWorld w;
    w.load(kBattle);
    GameObject& enemy = *w.findByPath("EnemyTank0");
    Tank& tank = *enemy.getComponent<Tank>();
    GameObject& gun = *tank.MainGun;
    // The barrel is a cylinder along its own up axis.
    auto barrelAxis = [&] { return gun.findChild("Barrel")->transform().up(); };
    Vec3 ahead = enemy.transform().forward();
    EXPECT_NEAR(barrelAxis().y, 0, 1e-4f);
    EXPECT_GT(glm::dot(barrelAxis(), ahead), 0.9999f);
    Vec3 muzzle = gun.findChild("Cannon")->transform().position() - gun.transform().position();
    EXPECT_NEAR(muzzle.y, 0, 1e-4f);
    EXPECT_GT(glm::dot(muzzle, ahead), 2);

    w.frame();  // the start step records the parts' start angles
    enemy.getComponent<AIDriver>()->setEnabled(false);
    const Vec3 pivot = gun.transform().position();
    for (float rise : {-1.6f, 0.f, 6.f}) {
        SCOPED_TRACE("target " + std::to_string(rise) + " above the gun");
        Vec3 target = pivot + ahead * 20.f + Vec3(0, rise, 0);
        for (int i = 0; i < 3000 && !(i > 10 && tank.AimingAngle < 0.01f); ++i) tank.Aim(target);
        EXPECT_LT(tank.AimingAngle, 0.01f);
        Vec3 want = glm::normalize(target - gun.transform().position());
        EXPECT_GT(glm::dot(barrelAxis(), want), std::cos(0.5f * kDeg2Rad))
            << "within half a degree: the barrel along " << formatVec3(barrelAxis()) << ", the target along "
            << formatVec3(want);
    }
}

// Every tank draws its tracks' tread bars; an enemy tank driving after its navigator moves
// them round its belts, the top ones forwards.
TEST(ShopVehicles, TanksDrawTheirTreadsAndADrivingTankMovesThem) {
    GameWorld w;
    w.store().setInt(keys::normal, 1);
    GameController& gc = loadBattle(w, 0);
    for (const char* path :
         {"Vehicle0/Tracks/Left", "Vehicle0/Tracks/Right", "EnemyTank0/Tracks/Left", "EnemyTank1/Tracks/Right"}) {
        SCOPED_TRACE(path);
        GameObject* treads = w.findByPath(std::string(path) + "/Treads");
        ASSERT_NE(treads, nullptr);
        EXPECT_GT(treads->children().size(), 10u);
    }
    ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
    ASSERT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
    w.runFrames(2);
    GameObject& treads = *w.findByPath("EnemyTank0/Tracks/Left/Treads");
    std::vector<Vec3> before;
    for (auto& bar : treads.children()) before.push_back(bar->transform().localPosition());
    w.runFrames(30);  // half a second of the battle: the enemy tanks are on their way
    int movedForwardOnTop = 0, changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        Vec3 now = treads.children()[i]->transform().localPosition();
        if (glm::length(now - before[i]) > 1e-3f) ++changed;
        if (now.y > 0.3f && before[i].y > 0.3f && now.z > before[i].z + 1e-3f) ++movedForwardOnTop;
    }
    EXPECT_EQ(changed, static_cast<int>(before.size()));
    EXPECT_GT(movedForwardOnTop, 3);
}

// An enemy tank's treads keep to the ground it drives over: over two seconds of the battle
// the bars go round as far as the hull went (its 3.5 units a second), without slipping, while
// the texture offset moves at the track's speed.
TEST(ShopVehicles, AnEnemyTanksTreadsMoveAsFarAsItsHullGoes) {
    GameWorld w;
    w.store().setInt(keys::arc, 1);
    GameController& gc = loadBattle(w, 0);
    ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
    ASSERT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
    w.runFrames(2);
    GameObject& enemy = *w.findByPath("EnemyTank0");
    TrackAnimation& track = *enemy.getComponentInChildren<TrackAnimation>();
    const float travel0 = track.travel();
    Vec3 at = enemy.transform().position();
    float ground = 0;
    for (int i = 0; i < 120; ++i) {
        w.frame();
        Vec3 now = enemy.transform().position();
        ground += glm::dot(now - at, enemy.transform().forward());
        at = now;
    }
    ASSERT_GT(ground, 3.5f) << "the enemy tank drove";
    EXPECT_NEAR(track.travel() - travel0, ground, 0.05f * ground);
    // The texture offset keeps the track's own rate: speed 1 times the frame time.
    const float offset0 = track.offset().y;
    w.frame();
    EXPECT_NEAR(std::fmod(track.offset().y - offset0 + 1.f, 1.f), 1.f / 60, 1e-4f);
}

// The player's vehicle waits where the scene put it, between the enemy tanks, until the start
// places it. While the start panel is up the enemy tanks aim but hold their fire; once the
// battle runs they shoot.
TEST(ShopVehicles, EnemyTanksHoldTheirFireUntilTheStart) {
    auto shotsFired = [](GameWorld& w) {
        int shots = 0;
        for (const char* name : {"EnemyTank0", "EnemyTank1"})
            for (WeaponLauncher* l : w.findByPath(name)->getComponentsInChildren<WeaponLauncher>())
                shots += l->AmmoMax - l->Ammo + (l->reloading() ? l->AmmoMax : 0);
        return shots;
    };
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameWorld w;
        w.random().setSeed(seed);
        w.store().setInt(keys::normal, 1);
        GameController& gc = loadBattle(w, 0);
        ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
        EXPECT_EQ(gc.Players[0]->getComponent<Tank>()->HP, gc.ThisPlayerHealth);
        EXPECT_EQ(gc.PlayerHealth->value(), 1);
        EXPECT_EQ(shotsFired(w), 0);
        if (seed != 1) continue;
        ASSERT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
        w.runFrames(2);
        // The battle runs: the vehicle put 20 units in front of an enemy tank draws its fire.
        const Transform& enemy = w.findByPath("EnemyTank0")->transform();
        gc.Players[0]->transform().setPosition(enemy.position() + enemy.forward() * 20.f);
        EXPECT_TRUE(w.runUntil([&] { return shotsFired(w) > 0; }, 5)) << "the enemy tanks never fired";
    }
}
