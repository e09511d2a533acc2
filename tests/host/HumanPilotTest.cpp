// The human-like pilot of the automated player, in the real battle: it answers what it sees a
// reaction late (the aim starts to turn 0.3 s or more after an enemy shows up, the trigger goes
// down a reaction after the reticle turns red), it knows only what the screen and the radar
// show, and with those hands it still kills what it faces.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "host/HumanPilot.h"
#include "platform/input/Input.h"
#include "platform/kits/AIDriver.h"
#include "platform/nav/Navigation.h"
#include "platform/serial/SceneFiles.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/LineOfFire.h"
#include "vehicle/Tank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

// A started normal battle at a high level (so the goal is far off) with nothing else on the
// field: the enemy tanks away, the spawner groups kept asleep.
struct Field {
    GameWorld w;
    GameObject* player = nullptr;
    Tank* tank = nullptr;
    std::unique_ptr<HumanPilot> pilot;

    Field() {
        w.store().setInt(keys::normal, 1);
        w.store().setInt(keys::Level, 40);
        w.store().setInt(keys::weapon, 0);
        w.load(Scenes::Battlefield.index);
        w.frame();
        GameController& gc = *GameController::_instance;
        EXPECT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
        EXPECT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
        w.frame();
        for (auto& group : gc.Enemyspawner) group->setActive(false);
        gc.Enemyspawner.clear();  // "Spawnenemy" finds nothing to wake
        for (const char* name : {"EnemyTank0", "EnemyTank1"}) w.findByPath(name)->setActive(false);
        player = gc.Players.at(0).get();
        tank = player->getComponent<Tank>();
        pilot = std::make_unique<HumanPilot>(w, *w.input, 7);
        w.runFrames(3);
    }
    double now() { return w.time().realtime; }
    // One frame with the pilot's hands on the controls.
    void step() {
        pilot->fight(*player, now());
        w.frame();
    }
    GameObject* crawlerAt(float ahead, float degreesRight, bool walks = false) {
        const Transform& t = player->transform();
        Vec3 fwd = t.forward();
        fwd.y = 0;
        fwd = glm::normalize(fwd);
        const Vec3 right(fwd.z, 0, -fwd.x);
        const float a = degreesRight * kDeg2Rad;
        GameObject* tpl = SceneFiles(assetsRoot()).loadTemplate(w, "templates/enemies/Crawler.json");
        GameObject* c =
            w.instantiate(*tpl, t.position() + (fwd * std::cos(a) + right * std::sin(a)) * ahead, math::identity());
        if (!walks) {
            c->getComponent<EnemyNavMeshMovement>()->setEnabled(false);
            c->getComponent<NavAgent>()->setEnabled(false);
        }
        return c;
    }
    float axis(const char* name) { return w.service<Input>().getAxis(name); }
};

TEST(HumanPilot, AimsAReactionAfterAnEnemyShowsAndFiresAReactionAfterTheReticleTurnsRed) {
    Field f;
    for (int i = 0; i < 30; ++i) f.step();
    EXPECT_EQ(f.axis("Mouse X"), 0) << "nobody to aim at";
    GameObject* crawler = f.crawlerAt(28, 9);
    const double shown = f.now();
    double aimed = -1, red = -1, fired = -1;
    const WeaponLauncher& cannon = *f.tank->weapon->currentWeapon();
    for (int i = 0; i < 60 * 6 && fired < 0; ++i) {
        f.step();
        if (aimed < 0 && f.axis("Mouse X") > 0.01f) aimed = f.now();
        if (red < 0 && LineOfFire::trace(cannon).damaging) red = f.now();
        if (fired < 0 && f.w.service<Input>().getButton("Fire1")) fired = f.now();
    }
    ASSERT_GT(aimed, 0) << "it turned to the crawler";
    EXPECT_GE(aimed - shown, 0.3) << "not before it could have seen it";
    EXPECT_LT(aimed - shown, 0.9);
    ASSERT_GT(red, 0);
    ASSERT_GT(fired, 0);
    EXPECT_GE(fired - red, 0.2) << "the trigger a reaction after the red";
    EXPECT_LT(fired - red, 0.6);
    // And it kills it: two shells.
    Ref<GameObject> alive(crawler);
    for (int i = 0; i < 60 * 8 && alive; ++i) f.step();
    EXPECT_FALSE(alive) << "the crawler still stands";
}

TEST(HumanPilot, KnowsOnlyWhatTheScreenAndTheRadarShow) {
    Field f;
    // Far behind: neither on the screen nor on the radar.
    GameObject* crawler = f.crawlerAt(85, 180, true);
    float turned = 0, aimed = 0;
    for (int i = 0; i < 60; ++i) {
        f.step();
        turned = std::max(turned, std::fabs(f.axis("Horizontal")));
        aimed = std::max(aimed, std::fabs(f.axis("Mouse X")));
    }
    EXPECT_EQ(aimed, 0) << "it cannot know of it";
    // Drawn near behind, it shows on the radar: the pilot turns the hull round to it.
    const Vec3 at = f.player->transform().position() - f.player->transform().forward() * 40.f;
    crawler->transform().setPosition(at);
    crawler->getComponent<EnemyNavMeshMovement>()->setEnabled(false);
    for (int i = 0; i < 60 && turned < 0.5f; ++i) {
        f.step();
        turned = std::max(turned, std::fabs(f.axis("Horizontal")));
    }
    EXPECT_GT(turned, 0.5f) << "turning to the dot on the radar";
}

}  // namespace
}  // namespace ts::test
