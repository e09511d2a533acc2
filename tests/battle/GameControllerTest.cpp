// The battle controller on the real Battlefield scene: set-up, loading and ready steps, the
// three modes, countdown, health, pause, revive, failure, completion, the ways out, and the
// mended faults (goal reached past the target, time-out against a scheduled completion,
// outcomes credited once, the goal and the outcomes ending the revive offer, a left-over bite,
// pause only while running, death by tilt, stored vehicle indices and levels out of range, the
// single environment, saturation).
#include "ads/AdManager.h"
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "enemies/Spawner.h"
#include "frontend/MenuBackdrop.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/kits/AIDriver.h"
#include "platform/nav/NavMeshService.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "support/LogLines.h"
#include "vehicle/Tank.h"
#include "vehicle/TankController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

using namespace ts;
using ts::test::engineErrors;
using ts::test::GameWorld;
using ts::test::linesStartingWith;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

struct Battle : ::testing::Test {
    GameWorld w;

    void mode(const char* flag) {
        for (const char* k : {keys::normal, keys::arc, keys::timelap}) w.store().setInt(k, 0);
        if (flag) w.store().setInt(flag, 1);
    }
    // Loads the battle and runs its set-up frame.
    GameController& load() {
        w.load(kBattle);
        w.frame();
        EXPECT_TRUE(GameController::_instance);
        return *GameController::_instance;
    }
    GameController& gc() { return *GameController::_instance; }
    GameObject& panel(int i) { return *gc().Panels.at(static_cast<std::size_t>(i)); }
    bool shown(int i) { return panel(i).activeInHierarchy(); }
    // Loads (unless the test loaded the battle itself), waits for the start button and presses
    // it as a player would.
    GameController& started(bool loadFirst = true) {
        if (loadFirst) load();
        EXPECT_TRUE(w.runUntil([&] { return gc().Startbtn->activeInHierarchy(); }, 5));
        EXPECT_TRUE(w.service<UiService>().click(*gc().Startbtn->getComponent<Button>()));
        w.frame();
        return gc();
    }
    void call(const char* op) { w.callOperation(gc(), op); }
    int stored(const char* key) { return w.store().getInt(key); }
    void runSeconds(float s) { w.runSeconds(s); }
};

}  // namespace

TEST_F(Battle, EnvironmentIsNeverThePreviousOne) {
    for (int previous : {0, 1, 2}) {
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            GameWorld g;
            g.random().setSeed(seed);
            g.store().setInt(keys::PreviousEnvironment, previous);
            g.load(kBattle);
            g.frame();
            GameController& c = *GameController::_instance;
            int chosen = g.store().getInt(keys::PreviousEnvironment);
            ASSERT_NE(chosen, previous) << "seed " << seed;
            EXPECT_TRUE(c.Environments[chosen]->activeSelf());
            EXPECT_TRUE(c.EnvironmentEffect[chosen]->activeSelf());
            EXPECT_EQ(g.service<RenderSettings>().skybox, c.EnvironmentSkybox[chosen]);
            EXPECT_EQ(g.service<RenderSettings>().fogColor, c.EnvironmentFog[chosen]);
        }
    }
}

// The environment's sky and fog are the battle's: the menu after it has its own look again.
TEST_F(Battle, TheEnvironmentsLookEndsWithTheBattle) {
    GameWorld g;
    g.load(kBattle);
    g.frame();
    const SkyMaterial battleSky = g.service<RenderSettings>().skybox;
    ASSERT_NE(battleSky, SkyMaterial{});
    g.load(Scenes::Menu.index);  // the menu, whose backdrop gives it its own sky
    g.frame();
    const MenuBackdrop* menu = g.findObjectOfType<MenuBackdrop>();
    ASSERT_TRUE(menu);
    EXPECT_NE(g.service<RenderSettings>().skybox, battleSky);
    EXPECT_EQ(g.service<RenderSettings>().skybox, menu->Sky);
    EXPECT_EQ(g.service<RenderSettings>().fogColor, menu->Fog);
}

// Loading a battle bakes its navigation mesh once, with the chosen environment's obstacles:
// not once for the bare field and again when the set-up switches the environment on.
TEST_F(Battle, ALoadBakesTheMeshOnceWithTheChosenEnvironment) {
    GameWorld g;
    std::size_t mark = g.log().size();
    g.load(kBattle);
    ASSERT_TRUE(g.runUntil(
        [&] { return GameController::_instance && GameController::_instance->Startbtn->activeInHierarchy(); }, 10));
    g.runFrames(30);
    EXPECT_EQ(linesStartingWith(g.log(), "Navigation mesh baked: ", mark).size(), 1u);
    EXPECT_EQ(g.service<NavMeshService>().bakeCount(), 1);
}

TEST_F(Battle, EmptyStoreNeverUsesEnvironmentZero) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        GameWorld g;
        g.random().setSeed(seed);
        g.load(kBattle);
        g.frame();
        EXPECT_NE(g.store().getInt(keys::PreviousEnvironment), 0);
    }
}

TEST_F(Battle, SingleEnvironmentEqualToThePreviousIsUsed) {
    w.store().setInt(keys::PreviousEnvironment, 0);
    w.load(kBattle);
    auto* c = w.findObjectOfType<GameController>();
    c->Environments.resize(1);
    c->EnvironmentEffect.resize(1);
    w.frame();
    EXPECT_TRUE(c->Environments[0]->activeSelf());
    EXPECT_EQ(w.store().getInt(keys::PreviousEnvironment), 0);
    for (const auto& line : w.log().lines()) EXPECT_EQ(line.rfind("Engine error", 0), std::string::npos) << line;
}

TEST_F(Battle, SpawnerLimitsFollowTheLevelOnEverySpawner) {
    struct Case {
        int level, limit;
    };
    for (Case c : std::vector<Case>{{0, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 4}, {13, 4}, {14, 6}}) {
        GameWorld g;
        g.store().setInt(keys::Level, c.level);
        g.load(kBattle);
        auto* ctl = g.findObjectOfType<GameController>();
        // A child without a spawner in a group is passed over.
        g.createObject("Marker", ctl->Enemyspawner.back().get());
        g.frame();
        int seen = 0;
        for (auto& group : ctl->Enemyspawner)
            for (auto& child : group->children())
                if (auto* s = child->getComponent<Spawner>()) {
                    EXPECT_EQ(s->MaxSpwawn, c.limit) << "level " << c.level << " " << child->path();
                    ++seen;
                }
        EXPECT_EQ(seen, 12);
        for (const auto& line : g.log().lines()) EXPECT_EQ(line.rfind("Engine error", 0), std::string::npos) << line;
    }
    EXPECT_EQ(spawnerLimitForLevel(INT_MAX), 2 * (INT_MAX / 5));
}

TEST_F(Battle, LoadingThenReadyThenStart) {
    mode(keys::normal);
    load();
    // The loading step was scheduled with no delay from the set-up: it ran in the same frame.
    EXPECT_FALSE(shown(BattlePanels::Loading));
    EXPECT_TRUE(shown(BattlePanels::Start));
    EXPECT_FALSE(shown(BattlePanels::Play));
    EXPECT_FALSE(gc().Startbtn->activeInHierarchy());
    runSeconds(2.05f);
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_TRUE(gc().Startbtn->activeInHierarchy());
    float before = gc().timevalue;
    runSeconds(1);
    EXPECT_EQ(gc().timevalue, before);  // the battle stands still
    EXPECT_TRUE(w.service<UiService>().click(*gc().Startbtn->getComponent<Button>()));
    w.frame();
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_FALSE(shown(BattlePanels::Start));
    EXPECT_TRUE(shown(BattlePanels::Hud));
    EXPECT_TRUE(shown(BattlePanels::Play));
    EXPECT_TRUE(gc().Map->enabled());
}

TEST_F(Battle, EachModeLogsAndShowsItsCounter) {
    struct Case {
        const char* flag;
        const char* line;
        bool timer, counter;
    };
    for (Case c : std::vector<Case>{{keys::normal, "Normal modeeeeeeeeeeee", false, true},
                                    {keys::arc, "Free modeeeeeeeeeeee", false, false},
                                    {keys::timelap, "Time modeeeeeeeeeeee", true, true}}) {
        GameWorld g;
        g.store().setInt(c.flag, 1);
        g.store().setInt(keys::Level, 4);
        g.load(kBattle);
        g.runUntil(
            [&] { return GameController::_instance && GameController::_instance->Startbtn->activeInHierarchy(); }, 5);
        GameController& ctl = *GameController::_instance;
        g.callOperation(ctl, "StartGame");
        EXPECT_TRUE(g.log().contains("4select levelllllllllllllll"));
        EXPECT_TRUE(g.log().contains(c.line)) << c.line;
        EXPECT_EQ(ctl.Timer->activeSelf(), c.timer) << c.line;
        EXPECT_EQ(ctl.enemycounter->activeSelf(), c.counter) << c.line;
        if (c.counter) {
            EXPECT_EQ(ctl.Enemytextfield->text, " 0 / 5");
        }
        // The vehicle takes one of the start positions, with its rotation.
        GameObject& vehicle = *ctl.Players[ctl.PlayerSelected];
        EXPECT_TRUE(vehicle.activeSelf());
        bool placed = false;
        for (auto& spot : ctl.playerpos)
            placed |= math::distance(spot->transform().position(), vehicle.transform().position()) < 1e-4f &&
                      math::angle(spot->transform().rotation(), vehicle.transform().rotation()) < 1e-2f;
        EXPECT_TRUE(placed) << c.line;
        g.runSeconds(5.1f);
        int groupsActive = 0;
        for (auto& grp : ctl.Enemyspawner) groupsActive += grp->activeSelf();
        EXPECT_EQ(groupsActive, 1);
    }
}

TEST_F(Battle, WhenAModeWillPlaceItTheVehicleStandsOnItsStartFromTheFirstFrame) {
    struct Case {
        const char* flag;
        bool placed;
    };
    for (Case c : std::vector<Case>{{keys::normal, true}, {keys::arc, true}, {keys::timelap, true}, {nullptr, false}}) {
        SCOPED_TRACE(c.flag ? c.flag : "no mode");
        GameWorld g;
        for (const char* k : {keys::normal, keys::arc, keys::timelap}) g.store().setInt(k, 0);
        if (c.flag) g.store().setInt(c.flag, 1);
        g.load(kBattle);
        // The vehicle's own place in the scene, before the set-up runs: put away from every
        // start position, so that standing on one is the set-up's doing.
        GameObject* vehicle0 = g.findByPath("Vehicle0");
        ASSERT_TRUE(vehicle0);
        vehicle0->transform().setPosition({3, 0, 7});
        vehicle0->transform().setRotation(math::euler(0, 10, 0));
        const Vec3 scenePlace = vehicle0->transform().position();
        const Quat sceneTurn = vehicle0->transform().rotation();
        g.frame();
        GameController& ctl = *GameController::_instance;
        GameObject& vehicle = *ctl.Players[ctl.PlayerSelected];
        ASSERT_EQ(&vehicle, vehicle0);
        // The start position it will take: the one whose spawner group the start wakes.
        auto standsOn = [&](const GameObject& spot) {
            return math::distance(spot.transform().position(), vehicle.transform().position()) < 1e-4f &&
                   math::angle(spot.transform().rotation(), vehicle.transform().rotation()) < 1e-2f;
        };
        const GameObject* spotNow = nullptr;
        for (auto& spot : ctl.playerpos)
            if (standsOn(*spot)) spotNow = spot.get();
        if (c.placed) {
            ASSERT_TRUE(spotNow) << "on a start position from the first frame";
        } else {
            EXPECT_LT(math::distance(vehicle.transform().position(), scenePlace), 1e-4f);
            EXPECT_LT(math::angle(vehicle.transform().rotation(), sceneTurn), 1e-2f);
        }
        const Vec3 before = vehicle.transform().position();
        ASSERT_TRUE(g.runUntil([&] { return ctl.Startbtn->activeInHierarchy(); }, 5));
        g.callOperation(ctl, "StartGame");
        g.frame();
        // The start does not move it: it was already where the start puts it (or, with no mode,
        // the start places nothing).
        EXPECT_LT(math::distance(vehicle.transform().position(), before), 0.05f);
        if (c.placed) {
            g.runSeconds(5.1f);
            const std::size_t spot = static_cast<std::size_t>(
                std::find_if(ctl.playerpos.begin(), ctl.playerpos.end(), [&](auto& p) { return p.get() == spotNow; }) -
                ctl.playerpos.begin());
            EXPECT_TRUE(ctl.Enemyspawner.at(spot)->activeSelf()) << "that start position's spawners woke";
        }
    }
}

TEST_F(Battle, NoModeFlagLeavesVehicleAndSpawnersAlone) {
    mode(nullptr);
    GameController& c = started();
    runSeconds(6);
    for (auto& grp : c.Enemyspawner) EXPECT_FALSE(grp->activeSelf());
    EXPECT_FALSE(w.log().contains("Normal modeeeeeeeeeeee"));
}

TEST_F(Battle, NormalModeCompletesThreeSecondsAfterTheGoalWithAnInterstitial) {
    mode(keys::normal);
    w.store().setInt(keys::Coins, 100);
    w.store().setInt(keys::TotalKills, 10);
    w.store().setInt(keys::Level, 3);
    GameController& c = started();
    c.Enemieskilled = 4;
    w.frame();
    EXPECT_TRUE(w.log().contains("Normal modeeeeeeeeeeee1"));
    EXPECT_TRUE(w.log().contains(std::string("showing interstitial with AdUnit: ") + AdManager::kInterstitialAndroid));
    runSeconds(2.9f);
    EXPECT_FALSE(shown(BattlePanels::Completion));
    runSeconds(0.2f);
    EXPECT_TRUE(shown(BattlePanels::Completion));
    EXPECT_FALSE(shown(BattlePanels::Hud));
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_EQ(stored(keys::Level), 4);
    EXPECT_EQ(stored(keys::Coins), 300);
    EXPECT_EQ(stored(keys::TotalKills), 14);
    EXPECT_EQ(c.GameOverText[0]->text,
              "Enemies Killed : 4\nTotal Coins : 200 \nTotal Enemies Killed : 14\nTotal Coins : 300");
}

TEST_F(Battle, KillsJumpingPastTheTargetStillComplete) {
    mode(keys::normal);
    GameController& c = started();  // level 0: target 1
    c.Enemieskilled = 2;
    runSeconds(3.2f);
    EXPECT_TRUE(shown(BattlePanels::Completion));
    EXPECT_EQ(stored(keys::Level), 1);
    EXPECT_EQ(std::count(w.log().lines().begin(), w.log().lines().end(), "Normal modeeeeeeeeeeee1"), 1);
}

TEST_F(Battle, FailureSummaryAndTotals) {
    mode(keys::arc);
    w.store().setInt(keys::Coins, 100);
    w.store().setInt(keys::TotalKills, 10);
    GameController& c = started();
    c.Enemieskilled = 4;
    call("Fail");
    EXPECT_TRUE(shown(BattlePanels::Failure));
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_EQ(stored(keys::Coins), 300);
    EXPECT_EQ(stored(keys::TotalKills), 14);
    EXPECT_EQ(stored(keys::Level), 0);
    EXPECT_EQ(c.GameOverText[1]->text,
              "Enemies Killed : 4 \nTotal Coins : 200 \nTotal Enemies Killed : 14 \nTotal Coins : 300");
}

TEST_F(Battle, TimeModeFailsOneSecondAfterTheCountdownAndCreditsOnce) {
    mode(keys::timelap);
    GameController& c = started();
    c.Enemieskilled = 0;
    c.timevalue = 0.5f;
    runSeconds(0.6f);
    EXPECT_EQ(c.timevalue, 0);
    EXPECT_FALSE(c.Timer->activeSelf());
    EXPECT_FALSE(shown(BattlePanels::Hud));
    // With the HUD and its pause button gone, a pause does nothing: the failure comes one
    // second after the countdown ended, and only once although the countdown stays at 0.
    call("Pause");
    EXPECT_FALSE(shown(BattlePanels::Pause));
    EXPECT_EQ(w.time().timeScale, 1);
    runSeconds(0.8f);
    EXPECT_FALSE(shown(BattlePanels::Failure));
    runSeconds(0.3f);
    EXPECT_TRUE(shown(BattlePanels::Failure));
    int coins = stored(keys::Coins);
    call("Pause");  // nothing: the battle is over
    EXPECT_FALSE(shown(BattlePanels::Pause));
    call("Resume");
    runSeconds(3);
    call("Fail");
    call("Complete");
    EXPECT_EQ(stored(keys::Coins), coins);
    EXPECT_EQ(stored(keys::Level), 0);
    EXPECT_FALSE(shown(BattlePanels::Completion));
}

TEST_F(Battle, TimeModeGoalMetLateStillCompletes) {
    mode(keys::timelap);
    GameController& c = started();
    c.timevalue = 1.0f;
    c.Enemieskilled = 1;
    runSeconds(3.5f);
    EXPECT_TRUE(shown(BattlePanels::Completion));
    EXPECT_FALSE(shown(BattlePanels::Failure));
    EXPECT_EQ(stored(keys::Level), 1);
    EXPECT_TRUE(w.log().contains("Time modeeeeeeeeeeee1"));
}

TEST_F(Battle, DisplayTimeFormats) {
    load();
    struct Case {
        float t;
        const char* text;
    };
    for (Case c : std::vector<Case>{
             {90, "01:30"}, {59.9f, "00:59"}, {60, "01:00"}, {0, "00:00"}, {-3, "00:00"}, {6000, "100:00"}}) {
        gc().DisplayTime(c.t);
        EXPECT_EQ(gc().timerText->text, c.text) << c.t;
    }
}

TEST_F(Battle, HealthBelowATenthOffersTheReviveThreeSecondsLater) {
    mode(keys::normal);
    GameController& c = started();
    c.UpdateHealth(0.1f);
    EXPECT_TRUE(w.log().contains("value 0.1"));
    w.frame();
    EXPECT_FALSE(c.failbool);
    runSeconds(4);
    EXPECT_FALSE(shown(BattlePanels::Revive));
    c.UpdateHealth(0.09f);
    EXPECT_TRUE(c.failbool);
    EXPECT_FLOAT_EQ(c.PlayerHealth->value(), 0.09f);
    runSeconds(2.9f);
    EXPECT_FALSE(shown(BattlePanels::Revive));
    runSeconds(0.2f);
    EXPECT_TRUE(shown(BattlePanels::Revive));
    EXPECT_FALSE(shown(BattlePanels::Hud));
    EXPECT_FALSE(shown(BattlePanels::Play));
    EXPECT_EQ(w.time().timeScale, 0);
    // A bar read-back below its range counts: -1 clamps to 0.
    c.UpdateHealth(-1);
    EXPECT_EQ(c.PlayerHealth->value(), 0);
}

TEST_F(Battle, ReviveGrantedReloadsWithTheKillsCarried) {
    mode(keys::normal);
    w.store().setInt(keys::Level, 5);
    GameController& c = started();
    Ref<GameController> first(&c);
    runSeconds(4);  // the ad network is ready and the first rewarded video has loaded
    c.Enemieskilled = 3;
    call("SaveLife");
    call("WatchVideo");
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_TRUE(
        w.log().contains(std::string("showing rewarded video with AdUnit: ") + AdManager::kRewardedVideoAndroid));
    EXPECT_TRUE(shown(BattlePanels::Revive));  // waiting for the video
    // The video starts showing in a following frame: the reward is stored, the battle polls it
    // and asks for the reload, which takes effect after that frame.
    ASSERT_TRUE(w.runUntil([&] { return !first; }, 2));
    EXPECT_EQ(stored(keys::reward), 0);
    w.frame();  // the reloaded battle's set-up
    ASSERT_TRUE(GameController::_instance);
    EXPECT_EQ(GameController::_instance->Enemieskilled, 3);
    EXPECT_EQ(stored(keys::Enemykilled), 0);
}

TEST_F(Battle, ReviveVideoFailingShowsTheNoticeAndKeepsTheOffer) {
    mode(keys::normal);
    GameController& c = started();
    call("SaveLife");
    for (int attempt = 0; attempt < 2; ++attempt) {
        call("WatchVideo");
        w.store().setInt(keys::reward, 2);
        w.frame();
        EXPECT_TRUE(c.videoerror->activeSelf());
        EXPECT_EQ(stored(keys::reward), 0);
        EXPECT_TRUE(shown(BattlePanels::Revive));
        c.videoerror->setActive(false);
    }
}

TEST_F(Battle, SkipVideoLeadsToFailure) {
    mode(keys::normal);
    started();
    call("SaveLife");
    call("SkipVideo");
    EXPECT_FALSE(shown(BattlePanels::Revive));
    EXPECT_EQ(w.time().timeScale, 1);
    runSeconds(2.9f);
    EXPECT_FALSE(shown(BattlePanels::Failure));
    runSeconds(0.2f);
    EXPECT_TRUE(shown(BattlePanels::Failure));
    // No pause over the revive or failure panels.
    call("Pause");
    EXPECT_FALSE(shown(BattlePanels::Pause));
}

TEST_F(Battle, PauseAndResume) {
    mode(keys::normal);
    GameController& c = started();
    call("Pause");
    EXPECT_TRUE(w.log().contains("Done"));
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_TRUE(shown(BattlePanels::Pause));
    EXPECT_FALSE(shown(BattlePanels::Hud));
    EXPECT_FALSE(c.Map->enabled());
    call("Resume");
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_FALSE(shown(BattlePanels::Pause));
    EXPECT_TRUE(shown(BattlePanels::Hud));
    EXPECT_TRUE(c.Map->enabled());
    // The "Pause" button of the input package pauses when released.
    w.input->tapButton("Pause");
    w.frame();
    w.frame();
    EXPECT_TRUE(shown(BattlePanels::Pause));
}

TEST_F(Battle, PauseBeforeTheStartDoesNothing) {
    load();
    call("Pause");
    EXPECT_FALSE(w.log().contains("Done"));
    EXPECT_FALSE(shown(BattlePanels::Pause));
}

TEST_F(Battle, WaysOutGoToTheMenu) {
    struct Case {
        const char* op;
        int gotolevels;
    };
    for (Case c : std::vector<Case>{{"Restart", 1}, {"Next", 1}, {"MainMenu", 0}}) {
        GameWorld g;
        g.load(kBattle);
        g.frame();
        g.runSeconds(2.1f);  // ready: time stands still
        g.callOperation(*GameController::_instance, c.op);
        EXPECT_EQ(g.time().timeScale, 1) << c.op;
        EXPECT_EQ(g.store().getInt(keys::Gotolevels), c.gotolevels) << c.op;
        g.frame();
        EXPECT_EQ(g.sceneName(), "Menu") << c.op;
    }
}

TEST_F(Battle, StoredSumsSaturate) {
    mode(keys::normal);
    w.store().setInt(keys::Coins, INT_MAX - 10);
    w.store().setInt(keys::TotalKills, INT_MAX);
    w.store().setInt(keys::Level, kLevelCap);
    GameController& c = started();
    EXPECT_EQ(c.killTarget(), kLevelCap + 1);
    c.Enemieskilled = INT_MAX;
    call("Complete");
    EXPECT_EQ(stored(keys::Level), kLevelCap);  // the highest level stays the highest
    EXPECT_EQ(stored(keys::Coins), INT_MAX);
    EXPECT_EQ(stored(keys::TotalKills), INT_MAX);
}

TEST_F(Battle, AKillRaisesTheCounterAndItsTextAndStopsAtTheTop) {
    mode(keys::normal);
    GameController& c = started();  // level 0: target 1
    struct Case {
        int before, after;
    };
    for (Case k : std::vector<Case>{{0, 1}, {1, 2}, {INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}}) {
        c.Enemieskilled = k.before;
        c.creditKill();
        EXPECT_EQ(c.Enemieskilled, k.after) << k.before;
        EXPECT_EQ(c.Enemytextfield->text, std::to_string(k.after) + " / 1") << k.before;
    }
}

// A bite left over from the last battle (its flag still raised when this one loads) costs this
// one nothing: until the battle runs, a bite reaching the vehicle comes to nothing. Once it
// runs, a bite costs its 40 points.
TEST_F(Battle, ALeftOverBiteNeverHurtsTheNextBattle) {
    mode(keys::normal);
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    GameController& c = started();
    Tank& tank = *c.Players.at(static_cast<std::size_t>(c.PlayerSelected))->getComponent<Tank>();
    runSeconds(0.5f);
    EXPECT_FALSE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    EXPECT_EQ(tank.HP, c.ThisPlayerHealth);
    EXPECT_FALSE(w.log().contains("Damage "));
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    w.frame();
    EXPECT_EQ(tank.HP, c.ThisPlayerHealth - 40);
}

// ---- once the battle has credited its outcome, the revive offer is over

namespace {

const std::string kRewardedShown =
    std::string("showing rewarded video with AdUnit: ") + AdManager::kRewardedVideoAndroid;

}  // namespace

// The offer is up, a video that fails to play lets the battle run on behind it, and the goal
// is met there: the battle is won, so the offer ends at once - its panel and notice go, the HUD
// comes back and time runs - and the completion credits the kill. A second video is not shown,
// so no reload carries the credited kill into a battle that would pay for it again.
TEST_F(Battle, TheGoalBehindTheOfferEndsTheOffer) {
    mode(keys::normal);
    AdSdk& ads = w.service<AdSdk>();
    ads.script("rewarded", "playfail");
    GameController& c = started();  // level 0: target 1
    Ref<GameController> first(&c);
    runSeconds(4);  // the ad network is ready and has a video
    c.UpdateHealth(0.05f);
    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Revive); }, 4));
    EXPECT_EQ(w.time().timeScale, 0);
    call("WatchVideo");
    ASSERT_TRUE(w.runUntil([&] { return c.videoerror->activeSelf(); }, 2));
    c.Enemieskilled = 1;
    w.frame();
    EXPECT_FALSE(shown(BattlePanels::Revive));
    EXPECT_FALSE(c.videoerror->activeSelf());
    EXPECT_TRUE(shown(BattlePanels::Hud));
    EXPECT_EQ(w.time().timeScale, 1);
    // The goal's interstitial holds the battle while it is on screen.
    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Completion); }, 6));
    EXPECT_EQ(stored(keys::Level), 1);
    EXPECT_EQ(stored(keys::Coins), 50);
    EXPECT_FALSE(shown(BattlePanels::Revive));
    EXPECT_FALSE(c.videoerror->activeSelf());
    EXPECT_EQ(w.time().timeScale, 0);

    ads.script("rewarded", "fill");
    std::size_t mark = w.log().size();
    call("WatchVideo");
    runSeconds(3);
    EXPECT_EQ(linesStartingWith(w.log(), kRewardedShown, mark).size(), 0u);
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_TRUE(first) << "the battle was reloaded";
    EXPECT_EQ(stored(keys::Enemykilled), 0);
    EXPECT_EQ(stored(keys::Level), 1);
    EXPECT_EQ(stored(keys::Coins), 50);
    EXPECT_EQ(stored(keys::TotalKills), 1);
}

// Time mode: the countdown's failure credits the kills behind an offer whose video never
// reports; the offer ends with it. A reward the network still reports for that video is
// consumed and credits nothing.
TEST_F(Battle, ATimeOutBehindAnUnansweredOfferEndsTheOffer) {
    mode(keys::timelap);
    w.store().setInt(keys::Level, 5);
    w.service<AdSdk>().script("rewarded", "never");
    GameController& c = started();
    Ref<GameController> first(&c);
    runSeconds(4);
    c.Enemieskilled = 2;
    c.UpdateHealth(0.05f);
    runSeconds(3.1f);
    ASSERT_TRUE(shown(BattlePanels::Revive));
    call("WatchVideo");
    c.timevalue = 0.5f;
    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Failure); }, 3));
    EXPECT_EQ(stored(keys::Coins), 100);
    EXPECT_EQ(stored(keys::TotalKills), 2);
    EXPECT_FALSE(shown(BattlePanels::Revive));
    EXPECT_EQ(w.time().timeScale, 0);

    w.service<AdSdk>().script("rewarded", "fill");
    std::size_t mark = w.log().size();
    call("WatchVideo");
    runSeconds(3);
    EXPECT_EQ(linesStartingWith(w.log(), kRewardedShown, mark).size(), 0u);
    w.store().setInt(keys::reward, 1);
    runSeconds(0.5f);
    EXPECT_EQ(stored(keys::reward), 0);
    EXPECT_TRUE(first) << "the battle was reloaded";
    EXPECT_EQ(stored(keys::Enemykilled), 0);
    EXPECT_EQ(stored(keys::Coins), 100);
    EXPECT_EQ(stored(keys::TotalKills), 2);
}

// The goal behind the offer ends it and the completion follows; the player's decline then
// (the button's call, as another control would make it) changes nothing: the battle stays
// still behind the completion panel - no failure, no time, no interstitial, no resume.
TEST_F(Battle, DecliningAfterACompletionKeepsTheBattleStill) {
    mode(keys::normal);
    w.service<AdSdk>().script("rewarded", "never");
    GameController& c = started();
    runSeconds(4);
    c.UpdateHealth(0.05f);
    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Revive); }, 4));
    call("WatchVideo");
    c.Enemieskilled = 1;
    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Completion); }, 6));

    std::size_t mark = w.log().size();
    double before = w.time().time;
    call("SkipVideo");
    EXPECT_EQ(w.time().timeScale, 0);
    call("Resume");
    EXPECT_EQ(w.time().timeScale, 0);
    runSeconds(4);
    EXPECT_EQ(w.time().time, before);
    EXPECT_FALSE(shown(BattlePanels::Failure));
    EXPECT_TRUE(shown(BattlePanels::Completion));
    EXPECT_EQ(linesStartingWith(w.log(), "showing interstitial", mark).size(), 0u);
    EXPECT_EQ(stored(keys::Level), 1);
}

// A vehicle lying on its side loses 3 hit points a frame. The health bar follows every loss
// of the player's vehicle (an enemy tank's tilt reports nothing), so a death by tilt ends the
// way a death by bites does: the offer, then, declined, the failure.
TEST_F(Battle, ATiltDeathEndsTheBattleLikeABiteDeath) {
    mode(keys::normal);
    load();
    // No shells in this battle: the enemy tanks' drivers stand down from the start.
    for (const char* name : {"EnemyTank0", "EnemyTank1"})
        w.findByPath(name)->getComponent<AIDriver>()->setEnabled(false);
    GameController& c = started(false);
    Ref<GameObject> vehicle(c.Players[static_cast<std::size_t>(c.PlayerSelected)].get());
    Tank& tank = *vehicle->getComponent<Tank>();
    GameObject& enemy = *w.findByPath("EnemyTank0");
    for (GameObject* o : {vehicle.get(), &enemy}) {
        o->transform().setPosition(o->transform().position() + Vec3(0, 1.5f, 0));
        o->transform().setRotation(math::euler(0, 0, 90));
    }
    runSeconds(0.5f);
    ASSERT_TRUE(tank.tilted());
    ASSERT_LT(tank.HP, c.ThisPlayerHealth);
    EXPECT_FLOAT_EQ(c.PlayerHealth->value(), static_cast<float>(tank.HP) / static_cast<float>(c.ThisPlayerHealth));
    EXPECT_TRUE(w.log().contains("value " + formatFloat(static_cast<float>(tank.HP) / c.ThisPlayerHealth)));

    ASSERT_TRUE(w.runUntil([&] { return shown(BattlePanels::Revive); }, 6));
    EXPECT_FALSE(vehicle) << "the vehicle died";
    EXPECT_EQ(c.PlayerHealth->value(), 0);
    EXPECT_EQ(w.time().timeScale, 0);
    call("SkipVideo");
    // Three seconds of game time, and the interstitial asked for on the way out.
    EXPECT_TRUE(w.runUntil([&] { return shown(BattlePanels::Failure); }, 6));
    EXPECT_EQ(w.time().timeScale, 0);
}

// A stored vehicle index outside the battle's vehicles (an edited or older store) is read as
// vehicle 0, with one log line; the set-up finishes and the battle starts with that vehicle.
class StrayVehicleIndex : public Battle, public ::testing::WithParamInterface<int> {};

TEST_P(StrayVehicleIndex, IsReadAsVehicleZero) {
    mode(keys::normal);
    w.store().setInt(keys::weapon, GetParam());
    GameController& c = started();
    EXPECT_EQ(c.PlayerSelected, 0);
    EXPECT_TRUE(c.Players[0]->activeSelf());
    EXPECT_EQ(c.ThisPlayerHealth, c.PlayerHealths[0]);
    EXPECT_FALSE(shown(BattlePanels::VehicleTwo));
    EXPECT_EQ(linesStartingWith(w.log(), "Stored vehicle ").size(), 1u);
    EXPECT_EQ(engineErrors(w.log()), std::vector<std::string>{});
    runSeconds(1);
    auto* controller = w.findObjectOfType<TankController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->TargetTank);
    EXPECT_EQ(&controller->TargetTank->gameObject(), c.Players[0].get());
    EXPECT_EQ(w.store().getInt(keys::weapon), GetParam()) << "the store is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Battle, StrayVehicleIndex, ::testing::Values(99, -1, 4), [](const auto& info) {
    return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
});

// A negative stored level reads as 0: the target is one kill, not met before any kill, and the
// completion stores level 1.
TEST_F(Battle, ANegativeStoredLevelReadsAsZero) {
    mode(keys::normal);
    w.store().setInt(keys::Level, -4);
    GameController& c = started();
    EXPECT_EQ(c.levelselected, 0);
    EXPECT_EQ(c.killTarget(), 1);
    EXPECT_EQ(c.Enemytextfield->text, " 0 / 1");
    runSeconds(4);
    EXPECT_FALSE(shown(BattlePanels::Completion)) << "completed without a kill";
    c.Enemieskilled = 1;
    EXPECT_TRUE(w.runUntil([&] { return shown(BattlePanels::Completion); }, 6));
    EXPECT_EQ(stored(keys::Level), 1);
}
