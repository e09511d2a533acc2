// What the battle HUD shows of aiming and danger, in the real Battlefield scene: the reticle
// on the current weapon's line (red over an enemy, with its range; none for the first-person
// character), a marker at the screen's edge on the side a bite came from, a health bar over a
// wounded enemy, the vehicle HUD's armour, 0 (never below) once the vehicle is destroyed, and the
// first-person character's health and ammunition.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/kits/AIDriver.h"
#include "platform/kits/FirstPerson.h"
#include "platform/serial/SceneFiles.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/AimReticle.h"
#include "vehicle/DangerHud.h"
#include "vehicle/HitMarker.h"
#include "vehicle/Tank.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

constexpr int kBattle = Scenes::Battlefield.index;

class BattleReadout : public ::testing::Test {
protected:
    // A normal battle at level 2 with the vehicle of that shop index, started; the enemy tanks
    // parked out of the way and their guns silent.
    void startBattle(int shopIndex) {
        w.store().setInt(keys::normal, 1);
        w.store().setInt(keys::Level, 2);
        w.store().setInt(keys::weapon, shopIndex);
        w.load(kBattle);
        w.frame();
        gc = GameController::_instance.get();
        ASSERT_TRUE(gc);
        ASSERT_TRUE(w.runUntil([&] { return gc->Startbtn->activeInHierarchy(); }, 5));
        w.callOperation(*gc, "StartGame");
        w.frame();
        for (const char* name : {"EnemyTank0", "EnemyTank1"}) {
            GameObject* t = w.findByPath(name);
            ASSERT_TRUE(t);
            t->getComponent<AIDriver>()->setEnabled(false);
            t->transform().setPosition({name[9] == '0' ? 90.f : -90.f, 0, 90});
        }
        player = gc->Players.at(static_cast<std::size_t>(shopIndex)).get();
        reticle = w.findObjectOfType<AimReticle>();
        hud = w.findObjectOfType<DangerHud>();
        ASSERT_TRUE(player && reticle && hud);
        w.frame();
    }
    // A point relative to the vehicle: `right` units to its right, `ahead` in front of it.
    Vec3 beside(float right, float ahead) const {
        const Transform& t = player->transform();
        Vec3 fwd = t.forward();
        fwd.y = 0;
        fwd = glm::normalize(fwd);
        return t.position() + fwd * ahead + Vec3(fwd.z, 0, -fwd.x) * right;
    }
    GameObject* crawlerAt(const Vec3& at) {
        GameObject* tpl = SceneFiles(assetsRoot()).loadTemplate(w, "templates/enemies/Crawler.json");
        return w.instantiate(*tpl, at, math::identity());
    }

    GameWorld w;
    GameController* gc = nullptr;
    GameObject* player = nullptr;
    AimReticle* reticle = nullptr;
    DangerHud* hud = nullptr;
};

TEST_F(BattleReadout, TheReticleMarksWhereTheShotLandsAndTurnsRedOverAnEnemy) {
    startBattle(0);
    GameObject* enemy = w.findByPath("EnemyTank0");
    enemy->transform().setPosition(beside(0, 20));
    w.runFrames(3);
    GameObject& rect = *w.findByPath("Canvas/HUD/Reticle");
    ASSERT_TRUE(rect.activeInHierarchy());
    EXPECT_TRUE(reticle->onEnemy());
    // The shot lands on the enemy's near face, some way short of its centre, past the muzzle.
    EXPECT_GT(reticle->range(), 12);
    EXPECT_LT(reticle->range(), 20);
    const Image& mark = *reticle->Mark;
    EXPECT_EQ(mark.color, reticle->OnEnemy);
    EXPECT_EQ(reticle->RangeText->text, std::to_string(static_cast<int>(std::lround(reticle->range()))) + " m");
    // The range reads on any ground: a dark backing behind it while it shows.
    GameObject& backing = *w.findByPath("Canvas/HUD/Reticle/RangeBacking");
    EXPECT_TRUE(backing.activeInHierarchy());
    // Where the line of fire lands, on screen: ahead of the vehicle, so near the middle.
    const Vec2 at = rect.getComponent<UiRect>()->anchoredPosition;
    EXPECT_NEAR(at.x, 640, 60);
    EXPECT_GT(at.y, 100);
    EXPECT_LT(at.y, 500);

    // On a portrait screen the widgets are laid out smaller; the reticle still lands on the
    // line of fire, near the middle of the screen's width.
    UiService& ui = w.service<UiService>();
    ui.setScreenSize({540, 960});
    w.runFrames(2);
    const float scale = w.findObjectOfType<Canvas>()->scaleFactor({540, 960});
    EXPECT_NEAR(rect.getComponent<UiRect>()->anchoredPosition.x * scale, 270, 40);
    ui.setScreenSize({1280, 720});
    w.runFrames(2);

    // The enemy gone from the line: the reticle on what the shell meets instead (the ground or
    // a wall), in its clear colour, with its range.
    enemy->transform().setPosition(beside(40, -40));
    w.runFrames(3);
    EXPECT_FALSE(reticle->onEnemy());
    EXPECT_EQ(mark.color, reticle->Clear);
    EXPECT_EQ(reticle->RangeText->text, std::to_string(static_cast<int>(std::lround(reticle->range()))) + " m");

    // The gun raised to the sky: nothing in the way within the shell's reach, so the reticle
    // sits at the end of it, with no range.
    w.input->setAxis("Mouse Y", 1);
    w.runSeconds(1.5f);
    w.input->setAxis("Mouse Y", 0);
    w.frame();
    EXPECT_FALSE(reticle->onEnemy());
    EXPECT_EQ(reticle->RangeText->text, "");
    EXPECT_FALSE(backing.activeSelf());
    const WeaponLauncher& cannon = *player->getComponent<Tank>()->weapon->currentWeapon();
    EXPECT_FLOAT_EQ(reticle->range(), cannon.ProjectileSpeed * cannon.ProjectileLifetime);
}

TEST_F(BattleReadout, TheReticleTurnsRedOverTheWarFactoryAndFollowsTheRocketsOwnLine) {
    startBattle(1);
    GameObject* factory = w.findByPath("Structures/Warfactory0");
    ASSERT_TRUE(factory);
    // Its near face 12 units ahead of the vehicle.
    factory->transform().setPosition(beside(0, 16));
    factory->transform().setRotation(player->transform().rotation());
    w.runFrames(3);
    EXPECT_TRUE(reticle->onEnemy());
    EXPECT_EQ(reticle->Mark->color, reticle->OnEnemy);

    // The rockets leave from their own pod beside the gun and reach only as far as they fly:
    // with the factory moved out of the way and the gun raised, the reticle ends there.
    Tank& tank = *player->getComponent<Tank>();
    tank.SwitchWeapon();
    const WeaponLauncher& rockets = *tank.weapon->currentWeapon();
    ASSERT_EQ(rockets.gameObject().name, "Rockets");
    factory->transform().setPosition(beside(60, -60));
    w.input->setAxis("Mouse Y", 1);
    w.runSeconds(1.5f);
    w.input->setAxis("Mouse Y", 0);
    w.frame();
    EXPECT_FALSE(reticle->onEnemy());
    EXPECT_FLOAT_EQ(reticle->range(), rockets.ProjectileSpeed * rockets.ProjectileLifetime);
    const Vec3 muzzle = rockets.transform().position();
    EXPECT_NEAR(glm::length(reticle->aimPoint() - muzzle), rockets.ProjectileSpeed * rockets.ProjectileLifetime, 1e-2f);
    // On the rockets' own line, not the gun's: along the pod's forward from its muzzle.
    const Vec3 along = glm::normalize(reticle->aimPoint() - muzzle);
    EXPECT_NEAR(glm::dot(along, rockets.transform().forward()), 1.f, 1e-5f);
}

TEST_F(BattleReadout, EveryHitShowsAMarkAtTheReticleAndAKillShowsALargerRedOne) {
    startBattle(0);
    auto* marker = w.findObjectOfType<HitMarker>();
    ASSERT_TRUE(marker);
    GameObject& mark = *w.findByPath("Canvas/HUD/Reticle/HitMark");
    Tank& tank = *player->getComponent<Tank>();
    const WeaponLauncher& cannon = *tank.weapon->currentWeapon();
    // Fires once, then waits for the shell to land and the mark to come up.
    auto shoot = [&] {
        tank.FireWeapon();
        w.runUntil([&] { return marker->showing() != 0; }, 0.6f);
    };

    // A miss - the gun lowered, the shell into the ground beside a crawler - shows nothing.
    for (const char* name : {"EnemyTank0", "EnemyTank1"}) w.findByPath(name)->setActive(false);
    crawlerAt(beside(6, 10));
    w.input->setAxis("Mouse Y", -1);
    w.runSeconds(1);
    w.input->setAxis("Mouse Y", 0);
    shoot();
    w.runSeconds(1);
    EXPECT_EQ(marker->showing(), 0);
    EXPECT_FALSE(mark.activeSelf());
    w.destroy(w.findByPath("Crawler"));
    w.input->setAxis("Mouse Y", 1);
    w.runSeconds(0.2f);
    w.input->setAxis("Mouse Y", 0);
    w.runSeconds(cannon.FireInterval);

    // A crawler takes two shells (health 50, 25 a hit): the first is a hit, the second a kill.
    crawlerAt(beside(0, 12));
    w.frame();
    ASSERT_TRUE(reticle->onEnemy());
    shoot();
    ASSERT_EQ(marker->showing(), 1);
    EXPECT_TRUE(mark.activeInHierarchy());
    const Image& image = *mark.getComponent<Image>();
    EXPECT_EQ(image.sprite, "hitmark");
    EXPECT_EQ(Vec3(image.color.r, image.color.g, image.color.b),
              Vec3(marker->HitColor.r, marker->HitColor.g, marker->HitColor.b));
    const float hitSize = mark.getComponent<UiRect>()->sizeDelta.x;
    // It fades out before the next shot leaves.
    w.runSeconds(marker->HitTime + 0.05f);
    EXPECT_EQ(marker->showing(), 0);
    EXPECT_FALSE(mark.activeSelf());
    w.runSeconds(cannon.FireInterval);
    shoot();
    ASSERT_EQ(marker->showing(), 2);
    EXPECT_EQ(gc->Enemieskilled, 1);
    EXPECT_EQ(Vec3(image.color.r, image.color.g, image.color.b),
              Vec3(marker->KillColor.r, marker->KillColor.g, marker->KillColor.b));
    EXPECT_GT(mark.getComponent<UiRect>()->sizeDelta.x, hitSize * 1.4f);
    // The kill's mark stays longer than a hit's.
    w.runSeconds(marker->HitTime + 0.05f);
    EXPECT_EQ(marker->showing(), 2);
    w.runSeconds(marker->KillTime);
    EXPECT_EQ(marker->showing(), 0);
}

TEST_F(BattleReadout, TheFirstPersonCharacterHasNoReticleOnlyItsCrosshair) {
    startBattle(2);
    w.runFrames(3);
    EXPECT_FALSE(w.findByPath("Canvas/HUD/Reticle")->activeSelf());
    EXPECT_TRUE(w.findByPath("Canvas/Vehicle2Panel/Crosshair")->activeInHierarchy());
}

// The first-person character has health and a rifle, not armour and a cannon: its own numbers
// stand where the tanks' do, and go down with its shots and its wounds (never below 0).
TEST_F(BattleReadout, TheFirstPersonCharacterShowsItsHealthAndAmmunition) {
    startBattle(2);
    w.runFrames(2);
    const Text& health = *w.findByPath("Canvas/HUD/FirstPersonReadout/Health")->getComponent<Text>();
    const Text& ammo = *w.findByPath("Canvas/HUD/FirstPersonReadout/Ammo")->getComponent<Text>();
    auto* fp = player->getComponent<FirstPersonPlayer>();
    auto* rifle = player->getComponentInChildren<FirstPersonWeapon>();
    ASSERT_TRUE(fp && rifle);
    EXPECT_EQ(health.text, std::to_string(fp->MaxHealth));
    EXPECT_EQ(ammo.text, std::to_string(rifle->AmmoMax));
    EXPECT_EQ(w.findByPath("Canvas/HUD/Armour")->getComponent<Text>()->text, "") << "the tanks' text stays theirs";

    ASSERT_TRUE(rifle->fire());
    fp->takeDamage(100);
    w.frame();
    EXPECT_EQ(ammo.text, std::to_string(rifle->AmmoMax - 1));
    EXPECT_EQ(health.text, std::to_string(fp->MaxHealth - 100));
    fp->takeDamage(fp->MaxHealth);
    w.frame();
    EXPECT_EQ(health.text, "0");
}

TEST_F(BattleReadout, ABiteFromTheRightShowsAMarkerAtTheRightEdgeThatFades) {
    startBattle(0);
    crawlerAt(beside(10, 0));
    ASSERT_TRUE(w.runUntil([&] { return !hud->markers().empty() && hud->markers()[0].age < 1; }, 2.5f));
    w.frame();
    int shown = 0;
    for (auto& m : hud->Markers) {
        if (!m->gameObject().activeSelf()) continue;
        ++shown;
        EXPECT_EQ(m->getComponent<Image>()->sprite, "wedge-right");
        EXPECT_GT(m->anchoredPosition.x, 1000);
        EXPECT_GT(m->anchoredPosition.y, 200);
        EXPECT_LT(m->anchoredPosition.y, 520);
    }
    EXPECT_EQ(shown, 1);
    // Bites keep coming from it while it stands there; once it is gone the markers fade out.
    w.destroy(w.findByPath("Crawler"));
    w.runSeconds(hud->MarkerTime + 0.1f);
    for (auto& m : hud->Markers) EXPECT_FALSE(m->gameObject().activeSelf());
}

TEST_F(BattleReadout, AWoundedEnemyInViewShowsAHealthBarWithWhatIsLeft) {
    startBattle(0);
    GameObject* crawler = crawlerAt(beside(0, 14));
    w.frame();
    const GameObject* firstBar = &hud->HealthBars.at(0)->gameObject();
    EXPECT_EQ(hud->barsShown(), 0) << "unhurt: no bar";
    EXPECT_FALSE(firstBar->activeSelf());
    crawler->getComponent<Ai_Damaged>()->Get_Damage();
    w.frame();
    ASSERT_EQ(hud->barsShown(), 1);
    ASSERT_TRUE(firstBar->activeSelf());
    EXPECT_FLOAT_EQ(firstBar->child(0).getComponent<Image>()->fillAmount(), 0.5f);
    // The bar floats over the enemy, on screen.
    const Vec2 at = firstBar->getComponent<UiRect>()->anchoredPosition;
    EXPECT_NEAR(at.x, 640, 80);
    EXPECT_GT(at.y, 0);
    EXPECT_LT(at.y, 400);
}

// The armour is the vehicle HUD's alone: the blow that takes the hit points below 0 shows 0
// in the frame of the death itself, whether a shell or a bite dealt it, and 0 stays once the
// vehicle is gone.
TEST_F(BattleReadout, TheDestroyedVehicleReadsZeroArmourNeverBelow) {
    struct Case {
        const char* blow;
        bool bite;
    };
    for (const Case& c : {Case{"a shell", false}, Case{"a bite", true}}) {
        SCOPED_TRACE(c.blow);
        startBattle(0);
        const Text& armour = *w.findByPath("Canvas/HUD/Armour")->getComponent<Text>();
        w.frame();
        EXPECT_EQ(armour.text, "500");
        Tank* tank = player->getComponent<Tank>();
        tank->HP = 20;
        w.frame();
        EXPECT_EQ(armour.text, "20");
        if (c.bite) {
            EnemyNavMeshMovement::ApplyDamageToPlayer = true;  // 40 in the vehicle's own step: HP -20
        } else {
            DamagePack shell;
            shell.Damage = 40;
            tank->ApplyDamage(shell);
        }
        Ref<Tank> alive(tank);
        w.frame();
        EXPECT_FALSE(alive) << "destroyed at the end of the frame the blow took it to -20";
        EXPECT_EQ(armour.text, "0") << "in the frame of the death";
        w.runFrames(2);
        EXPECT_FALSE(w.findWithTag("Player"));
        EXPECT_EQ(armour.text, "0");
    }
}

}  // namespace
}  // namespace ts::test
