// The real battle under a full-screen advert, as a phone shows one: at the winning kill's
// interstitial (after the ad break's notice, with the kill in sight) and under the revive
// video the battle stands still - game time, the vehicle and the enemies where they were, no
// bite, no input reaching the game (a pause tapped under the advert included) - and it goes
// on after, with the network's events delivered in order in the first frame after the close.
#include "ads/AdManager.h"
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

struct BattleUnderAdvert : ::testing::Test {
    GameWorld w;
    AdSdk& sdk = w.service<AdSdk>();
    struct Event {
        std::int64_t frame;
        std::string what;
    };
    std::vector<Event> events;

    void SetUp() override {
        auto note = [this](const char* what) {
            return [this, what](const std::string&) { events.push_back({w.time().frameCount, what}); };
        };
        sdk.interstitialShown.add(note("interstitial shown"));
        sdk.interstitialDismissed.add(note("interstitial dismissed"));
        sdk.rewardedVideoShown.add(note("video shown"));
        sdk.rewardedVideoReceivedReward.add([this](const std::string&, const std::string&, float) {
            events.push_back({w.time().frameCount, "reward"});
        });
        sdk.rewardedVideoClosed.add(note("video closed"));
    }

    GameController& gc() { return *GameController::_instance; }
    GameObject& player() { return *w.findWithTag("Player"); }
    bool advertUp() { return sdk.presentation().fullScreen.has_value(); }
    int hp() { return *fieldOf<int>(*player().getComponent(*Registry::instance().find("Tank")), "HP"); }
    template <class T> static T* fieldOf(Component& c, const char* name) {
        FieldFinder f(name);
        c.describe(f);
        return f.result.found ? static_cast<T*>(f.result.view.ptr) : nullptr;
    }

    // A normal battle started as a player starts it, with the network up and its first
    // interstitial and video loaded.
    void start() {
        w.store().setInt(keys::normal, 1);
        w.load(kBattle);
        w.frame();
        ASSERT_TRUE(GameController::_instance);
        ASSERT_TRUE(w.runUntil([&] { return gc().Startbtn->activeInHierarchy(); }, 5));
        ASSERT_TRUE(w.service<UiService>().click(*gc().Startbtn->getComponent<Button>()));
        w.frame();
        ASSERT_TRUE(w.runUntil([&] { return AdManager::_Instance && AdManager::_Instance->intestetialloaded; }, 6));
        w.runSeconds(0.5f);  // the video too
    }

    // What must not change while the battle stands still.
    struct Still {
        double time;
        Vec3 vehicle;
        std::vector<Vec3> enemies;
        int hp;
    };
    Still still() {
        Still s{w.time().time, player().transform().position(), {}, hp()};
        for (GameObject* e : w.findAllWithTag("Enemy")) s.enemies.push_back(e->transform().position());
        return s;
    }
    void expectSame(const Still& a, const Still& b) {
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.vehicle, b.vehicle);
        EXPECT_EQ(a.enemies, b.enemies);
        EXPECT_EQ(a.hp, b.hp);
    }
};

TEST_F(BattleUnderAdvert, TheWinningKillsInterstitialHoldsTheBattleAndItGoesOnAfter) {
    start();
    ASSERT_EQ(sdk.script("video-length", "2"), "");
    // Driving forward, as the player holds the throttle through the advert.
    w.input->setAxis("Vertical", 1);
    w.runSeconds(0.5f);
    Vec3 before = player().transform().position();
    w.runSeconds(0.3f);
    ASSERT_GT(glm::length(player().transform().position() - before), 0.05f) << "the vehicle does not drive";

    // The goal: the ad break's notice first, over the running battle, for 1.5 s of real time -
    // the winning kill stays in sight, and nothing can hurt the player meanwhile - then the
    // interstitial; the completion 3 s of game time after the kill.
    gc().Enemieskilled = 1;
    w.frame();
    const double goalAt = w.time().time;
    const double noticeFrom = w.time().deviceTime;
    GameObject& notice = AdManager::_Instance->gameObject().child(1);
    ASSERT_TRUE(notice.activeInHierarchy());
    EXPECT_EQ(w.findByPath("AdManager/AdBreak/Notice/Label")->getComponent<Text>()->text, "Advert in a moment");
    EXPECT_FALSE(advertUp());
    const int armour = hp();
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    w.runSeconds(0.5f);
    EXPECT_EQ(hp(), armour) << "a bite hurt the player after the goal";
    ASSERT_TRUE(w.runUntil([&] { return advertUp(); }, 1.5f));
    EXPECT_NEAR(w.time().deviceTime - noticeFrom, 1.5, 0.05);
    EXPECT_FALSE(notice.activeInHierarchy());
    double shownAt = w.time().deviceTime;
    w.frame();
    Still first = still();
    w.input->tapButton("Pause");
    w.runSeconds(1.5f);
    ASSERT_TRUE(advertUp());
    expectSame(first, still());
    EXPECT_EQ(w.service<Input>().getAxis("Vertical"), 0) << "the game saw the throttle under the advert";
    EXPECT_TRUE(events.empty()) << "an event reached the game under the advert";

    ASSERT_TRUE(w.runUntil([&] { return !advertUp(); }, 1));
    EXPECT_NEAR(w.time().deviceTime - shownAt, 2, 0.05);
    std::int64_t closedIn = w.time().frameCount;
    w.frame();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].what, "interstitial shown");
    EXPECT_EQ(events[1].what, "interstitial dismissed");
    EXPECT_EQ(events[0].frame, closedIn + 1);
    EXPECT_EQ(events[1].frame, closedIn + 1);

    // Play goes on: the held throttle drives again, the pause under the advert never came, and
    // the completion keeps its 3 s of game time from the kill.
    before = player().transform().position();
    w.runSeconds(0.3f);
    EXPECT_GT(glm::length(player().transform().position() - before), 0.05f);
    EXPECT_FALSE(gc().Panels.at(BattlePanels::Pause)->activeInHierarchy())
        << "the pause tapped under the advert reached the game";
    EXPECT_FALSE(gc().Panels.at(BattlePanels::Completion)->activeInHierarchy());
    w.input->setAxis("Vertical", 0);
    ASSERT_TRUE(
        w.runUntil([&] { return gc().Panels.at(BattlePanels::Completion)->activeInHierarchy(); }, 3.5f));  // completion
    EXPECT_NEAR(w.time().time - goalAt, 3, 0.1);
}

TEST_F(BattleUnderAdvert, TheReviveVideoHoldsTheBattleUntilItEndsAndThenRevives) {
    start();
    ASSERT_EQ(sdk.script("video-length", "3"), "");
    w.runSeconds(3);  // the enemies on their way
    gc().UpdateHealth(0.05f);
    ASSERT_TRUE(w.runUntil([&] { return gc().Panels.at(BattlePanels::Revive)->activeInHierarchy(); }, 4));
    EXPECT_EQ(w.time().timeScale, 0);
    w.callOperation(gc(), "WatchVideo");  // the battle runs again, under the video
    EXPECT_EQ(w.time().timeScale, 1);
    ASSERT_TRUE(advertUp());
    EXPECT_FALSE(sdk.closeFullScreen()) << "a rewarded video offered an early close";
    w.frame();
    Still first = still();
    w.runSeconds(2.5f);
    ASSERT_TRUE(advertUp());
    expectSame(first, still());
    EXPECT_EQ(w.store().getInt(keys::reward, 0), 0);
    EXPECT_TRUE(events.empty());

    std::uint64_t loads = w.loadsCompleted();
    ASSERT_TRUE(w.runUntil([&] { return !advertUp(); }, 1));
    w.frame();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].what, "video shown");
    EXPECT_EQ(events[1].what, "reward");
    EXPECT_EQ(events[2].what, "video closed");
    EXPECT_EQ(events[0].frame, events[2].frame);
    // The reward reached the battle, which reloads for the revive.
    ASSERT_TRUE(w.runUntil([&] { return w.loadsCompleted() > loads; }, 1));
    EXPECT_EQ(w.store().getInt(keys::reward, 0), 0);
}

}  // namespace
