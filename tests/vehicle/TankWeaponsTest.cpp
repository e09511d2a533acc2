// Vehicle weapons and damage: firing, switching, projectile hits and bites with their hit
// reaction, the health report of the vehicle tagged "Player", and death through the damage base.
#include "vehicle/Tank.h"

#include "platform/physics/Physics.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// Counts the death messages its object receives.
class DeathCounter : public Component {
    TS_COMPONENT(DeathCounter)
public:
    int deaths = 0;
    void OnDead() { ++deaths; }
};

// The vehicle is named "Tank" but keeps the default tag "Player", so it reports its health; the
// shooter is tagged "Enemy" and does not.
struct Weapons : ::testing::Test {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank");
    Vehicle shooter = w.vehicle("Shooter", {.tag = "Enemy", .position = {0, 0, -30}});
    Tank& tank() { return *v.tank; }
    DamagePack packFrom(GameObject* owner, int damage) { return DamagePack{damage, Ref<GameObject>(owner)}; }
    void SetUp() override { w.frame(); }
};

}  // namespace

TS_REGISTER(DeathCounter, Component) { ops("OnDead", &DeathCounter::OnDead); }

TEST_F(Weapons, FireWeaponFiresTheCurrentLauncherAndRaisesFire) {
    tank().FireWeapon();
    EXPECT_EQ(v.launchers[0]->shotsFired(), 1);
    EXPECT_EQ(v.launchers[0]->Ammo, 9);
    EXPECT_TRUE(v.flag("Fire"));
    // Held every frame: the launcher's interval decides which calls shoot.
    for (int i = 0; i < 10; ++i) {
        // Ten frames are about 0.17 s, too short for a second shot; the further half second below
        // is enough.
        w.frame();
        tank().FireWeapon();
    }
    EXPECT_EQ(v.launchers[0]->shotsFired(), 1);
    w.runSeconds(0.5f);
    tank().FireWeapon();
    EXPECT_EQ(v.launchers[0]->shotsFired(), 2);
    tank().Firedisable();
    EXPECT_FALSE(v.flag("Fire"));
}

TEST_F(Weapons, WithoutAWeaponControllerFiringAndSwitchingDoNothing) {
    Vehicle unarmed = w.vehicle("Unarmed", {.weapon = false});
    w.frame();
    unarmed.tank->FireWeapon();
    unarmed.tank->FireWeapon(1);
    unarmed.tank->SwitchWeapon();
    // Counting the parameter tells "never written" apart from "written as false", which reading
    // the flag's value could not.
    EXPECT_EQ(unarmed.body->parameters().count("Fire"), 0u);  // not even the flag
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(Weapons, FireByIndexStoresTheIndexAndLeavesFireAlone) {
    // The index given here replaces the current one and outlasts the call, so 5 with two launchers
    // leaves currentWeapon() null afterwards.
    tank().FireWeapon(1);
    EXPECT_EQ(v.weapon->currentIndex, 1);
    EXPECT_EQ(v.launchers[1]->shotsFired(), 1);
    EXPECT_EQ(v.body->parameters().count("Fire"), 0u);
    tank().FireWeapon(5);  // past the list: stored, nothing fires
    EXPECT_EQ(v.weapon->currentIndex, 5);
    EXPECT_EQ(v.launchers[0]->shotsFired() + v.launchers[1]->shotsFired(), 1);
    EXPECT_EQ(v.weapon->currentWeapon(), nullptr);
}

TEST_F(Weapons, SwitchWeaponMovesToTheNextLauncherAndWraps) {
    tank().SwitchWeapon();
    EXPECT_EQ(v.weapon->currentWeapon(), v.launchers[1]);
    tank().SwitchWeapon();
    EXPECT_EQ(v.weapon->currentWeapon(), v.launchers[0]);
}

TEST_F(Weapons, ProjectileHitRecordsItsOwnerAndReportsTheHealth) {
    tank().ApplyDamage(packFrom(shooter.root, 25));
    EXPECT_EQ(tank().HP, 75);
    EXPECT_EQ(tank().LatestHit.get(), shooter.root);
    EXPECT_TRUE(w.logged("Damage "));
    // The reported value is HP over the controller's ThisPlayerHealth, here 75 / 100, and the
    // health bar gets the same fraction.
    EXPECT_TRUE(w.logged("value 0.75"));
    EXPECT_FLOAT_EQ(w.healthBar->value(), 0.75f);
    EXPECT_TRUE(v.flag("Hit"));
    EXPECT_EQ(w.hitSound->playCount, 0);  // only bites play the hit sound
}

TEST_F(Weapons, EachHitClearsItsOwnHitFlagAfterPointTwoSeconds) {
    // Each clear is due 0.2 s after its hit and lowers the one shared flag. The hits come at
    // frames 0, 6 and 13, so their clears fall near frames 12, 18 and 25. The flag raised at 13 is
    // thus still up at 16 and down by 20, before its own clear.
    tank().ApplyDamage(packFrom(shooter.root, 1));
    w.runFrames(6);  // 0.1 s
    tank().ApplyPlayerDamage(1);
    w.runFrames(5);  // 0.183 s after the first
    EXPECT_TRUE(v.flag("Hit"));
    w.runFrames(2);  // 0.217 s: the first hit's clear ran although a later hit came
    EXPECT_FALSE(v.flag("Hit"));
    tank().ApplyPlayerDamage(1);
    w.runFrames(3);
    EXPECT_TRUE(v.flag("Hit"));  // the second hit's own clear lowers this one too, early
    w.runFrames(4);
    EXPECT_FALSE(v.flag("Hit"));
}

TEST_F(Weapons, HitFlagClearWaitsWhileTheGameIsPaused) {
    tank().ApplyPlayerDamage(1);
    // The delayed clear counts game time, so a second of frames at timeScale 0 brings it no
    // nearer.
    w.time().timeScale = 0;
    w.runSeconds(1);
    EXPECT_TRUE(v.flag("Hit"));
    w.time().timeScale = 1;
    w.runSeconds(0.25f);
    EXPECT_FALSE(v.flag("Hit"));
}

TEST_F(Weapons, FiveBitesAtFullHealthTwoHundredReportFifthsAndEndInDeath) {
    // This is the divisor of the health fraction, so with both values at 200 a bite of 40 costs a
    // fifth: 160 / 200 = 0.8.
    w.controller->ThisPlayerHealth = 200;
    tank().HP = 200;
    auto* deaths = v.root->addComponent<DeathCounter>();
    GameObject* wreck = w.createTemplateObject("Wreck");
    tank().Effect = wreck;
    Ref<GameObject> root(v.root);
    // All five bites land before any frame runs, so the object still exists to take the hit that
    // follows; its destruction shows in root only after the next frame.
    for (int i = 0; i < 5; ++i) tank().ApplyPlayerDamage(40);
    EXPECT_EQ(w.linesStartingWith("value "),
              (std::vector<std::string>{"value 0.8", "value 0.6", "value 0.4", "value 0.2", "value 0"}));
    EXPECT_EQ(w.linesStartingWith("Damage ").size(), 5u);
    EXPECT_EQ(w.hitSound->playCount, 5);
    EXPECT_EQ(tank().HP, 0);
    EXPECT_EQ(deaths->deaths, 1);
    EXPECT_FALSE(tank().LatestHit);  // bites leave it alone
    // At exactly 0 one more hit is taken, the fraction goes negative, and death stays single.
    tank().ApplyDamage(packFrom(shooter.root, 10));
    // HP goes from 0 to -10, and -10 / 200 = -0.05.
    EXPECT_TRUE(w.logged("value -0.05"));
    EXPECT_EQ(deaths->deaths, 1);
    w.frame();
    EXPECT_FALSE(root);
    int wrecks = 0;
    for (auto& r : w.roots()) wrecks += r->name == "Wreck";
    EXPECT_EQ(wrecks, 1);
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(Weapons, AVehicleNotTaggedPlayerNeverReports) {
    Tank& enemy = *shooter.tank;
    Ref<GameObject> enemyRoot(shooter.root);
    enemy.ApplyDamage(packFrom(v.root, 30));
    enemy.ApplyPlayerDamage(40);
    EXPECT_EQ(enemy.HP, 30);
    enemy.ApplyDamage(packFrom(v.root, 500));
    EXPECT_TRUE(w.linesStartingWith("value ").empty());
    EXPECT_FLOAT_EQ(w.healthBar->value(), 1);
    w.frame();
    EXPECT_FALSE(enemyRoot);  // dead all the same
}

TEST_F(Weapons, AHitWhileHPIsBelowZeroChangesNothing) {
    tank().HP = -1;
    tank().LatestHit = shooter.root;
    w.healthBar->setValue(0.3f);
    std::size_t lines = w.log().size();
    // An unchanged number of pending calls shows that no clear of the Hit flag was scheduled.
    std::size_t pending = w.pendingInvokes();
    tank().ApplyDamage(packFrom(v.root, 10));
    tank().ApplyPlayerDamage(40);
    EXPECT_EQ(tank().HP, -1);
    EXPECT_EQ(tank().LatestHit.get(), shooter.root);
    EXPECT_EQ(v.body->parameters().count("Hit"), 0u);
    EXPECT_FLOAT_EQ(w.healthBar->value(), 0.3f);
    EXPECT_EQ(w.hitSound->playCount, 0);
    EXPECT_EQ(w.log().size(), lines);
    EXPECT_EQ(w.pendingInvokes(), pending);
}

TEST(WeaponsInFlight, AShellNamesTheShootersVehicleAsItsOwner) {
    VehicleWorld w;
    Vehicle shooter = w.vehicle("Shooter", {.tag = "Enemy"});
    Vehicle target = w.vehicle("Target", {.position = {0, 0, 20}});
    auto* box = target.root->addComponent<BoxCollider>();
    // The launcher sits at height 1 + 0.2 = 1.2. The box spans heights -0.6 to 2.6 with its near
    // face at z = 20 - 1.6 = 18.4, so a shell flying straight ahead meets it.
    box->center = {0, 1, 0};
    box->size = {3.2f, 3.2f, 3.2f};
    w.frame();
    shooter.tank->FireWeapon();
    w.runSeconds(1);
    EXPECT_EQ(target.tank->HP, 100 - shooter.launchers[0]->Damage);
    EXPECT_EQ(target.tank->LatestHit.get(), shooter.root);
    EXPECT_TRUE(w.logged("value 0.8"));
}
