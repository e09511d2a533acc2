// The battle tells the ad network how long the player has played, for the grace a new player
// gets before the first interstitial: the battle's game time (standing still while it waits
// for its start, while paused), and nothing of the menu's.
#include "ads/EngagementMeter.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/adsdk/AdSdk.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

using namespace ts;

TEST(EngagementMeter, OnlyTheBattlesOwnTimeCountsTowardsANewPlayersGrace) {
    test::GameWorld w;
    AdSdk& sdk = w.service<AdSdk>();
    ASSERT_EQ(sdk.script("interstitial-grace", "120"), "");
    w.store().setInt(keys::privacypolicy, 1);
    w.load(Scenes::Menu.index);
    w.runSeconds(5);
    EXPECT_EQ(sdk.engagedSeconds(), 0) << "the menu is not play";

    w.store().setInt(keys::normal, 1);
    w.load(Scenes::Battlefield.index);
    const double loaded = w.time().time;
    w.frame();
    GameController* gc = GameController::_instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(w.runUntil([&] { return gc->Startbtn->activeInHierarchy(); }, 5));
    w.runSeconds(3);  // waiting for the start: the battle's time stands still
    ASSERT_TRUE(w.callOperation(*gc, "StartGame"));
    w.runSeconds(10);
    EXPECT_NEAR(sdk.engagedSeconds(), w.time().time - loaded, 1e-3);
    EXPECT_NEAR(sdk.engagedSeconds(), 12, 0.1) << "the loading step's 2 s and 10 s of battle";

    ASSERT_TRUE(w.callOperation(*gc, "Pause"));
    w.runSeconds(5);
    EXPECT_NEAR(sdk.engagedSeconds(), 12, 0.1) << "paused";
    EXPECT_EQ(w.store().getInt(AdSdk::kEngagedKey), 10) << "kept every ten whole seconds";
}
