// The menu's rewarded videos through the simulated ad network, with the reward notice in
// the scene: a coin reward and a level reward credited once and at once, a kind other than
// coins or a level consuming the outcome for nothing, a video that fails to play, and one
// whose outcome never comes.
#include "MenuFixture.h"

#include "ads/ShowReward.h"

using namespace ts;
using menu_test::MenuTest;

class Rewards : public MenuTest {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
    std::string notice() {
        ShowReward* n = w.findObjectOfType<ShowReward>();
        return n ? n->Result->text : "<no notice>";
    }
};

TEST_F(Rewards, CoinRewardIsCreditedOnceByTheMenuBeforeTheNoticeSeesIt) {
    store(keys::Coins, 120);
    MenuManager& m = load();
    ASSERT_NE(w.findObjectOfType<ShowReward>(), nullptr) << "the scene carries the reward notice";
    settleAds();
    press("Canvas/MainPanel/Play");
    press("Canvas/ShopPanel/CoinOffer");
    EXPECT_TRUE(m.Video);
    EXPECT_EQ(m.Rewrd, 0);
    ASSERT_TRUE(untilVideoHandled());
    EXPECT_EQ(stored(keys::Coins), 620);
    EXPECT_EQ(m.Coinstext->text, "620");
    EXPECT_EQ(stored(keys::reward), 0);
    // The video's later events (received reward, closed) pay nothing more.
    w.runSeconds(3);
    EXPECT_EQ(stored(keys::Coins), 620);
    EXPECT_NE(notice(), "Congratulation you got your reward") << "the menu took the outcome first";
    EXPECT_FALSE(engineErrors());
}

TEST_F(Rewards, LevelRewardRaisesTheLabelsAtOnce) {
    store(keys::Level, 2);
    MenuManager& m = load();
    settleAds();
    press("Canvas/MainPanel/Play");
    press("Canvas/ShopPanel/Continue");
    press("Canvas/ModeLevelPanel/Modes/Normal");
    EXPECT_EQ(label(0), "3");
    EXPECT_EQ(label(1), "4");
    press("Canvas/ModeLevelPanel/Levels/LevelOffer");
    EXPECT_EQ(m.Rewrd, 1);
    // In the very frame the outcome is taken, the labels already show the new level.
    ASSERT_TRUE(w.runUntil([&] { return stored(keys::Level) == 3; }, 5));
    EXPECT_FALSE(m.Video);
    EXPECT_EQ(label(0), "4");
    EXPECT_EQ(label(1), "5");
    w.runSeconds(3);
    EXPECT_EQ(stored(keys::Level), 3);
    EXPECT_EQ(stored(keys::Coins), 0);
}

class OtherKind : public Rewards, public ::testing::WithParamInterface<int> {};

TEST_P(OtherKind, ConsumesTheOutcomeAndCreditsNothing) {
    store(keys::Coins, 40);
    store(keys::Level, 6);
    MenuManager& m = load();
    settleAds();
    call("Rewards", GetParam());
    ASSERT_TRUE(untilVideoHandled());
    EXPECT_EQ(stored(keys::reward), 0);
    w.runSeconds(3);
    EXPECT_EQ(stored(keys::Coins), 40);
    EXPECT_EQ(stored(keys::Level), 6);
    EXPECT_EQ(m.Coinstext->text, "40");
    EXPECT_EQ(label(0), "7");
}

INSTANTIATE_TEST_SUITE_P(Menu, OtherKind, ::testing::Values(2, -1, 17));

TEST_F(Rewards, AnOutcomeLeftOverIsTakenAtTheFirstPollAfterArming) {
    store(keys::Coins, 10);
    MenuManager& m = load();
    store(keys::reward, 1);
    w.frame();
    EXPECT_EQ(stored(keys::reward), 0) << "unarmed, the menu leaves it to the notice";
    EXPECT_EQ(stored(keys::Coins), 10);
    EXPECT_EQ(notice(), "Congratulation you got your reward");

    store(keys::reward, 1);
    call("Rewards", 0);  // before the ad network is ready: no video, only the old outcome
    w.frame();
    EXPECT_FALSE(m.Video);
    EXPECT_EQ(stored(keys::Coins), 510);
}

TEST_F(Rewards, AVideoThatFailsToPlayShowsTheNoticeAndTheOfferStaysOpen) {
    w.service<AdSdk>().script("rewarded", "playfail");
    MenuManager& m = load();
    settleAds();
    press("Canvas/MainPanel/Play");
    EXPECT_FALSE(shown(m.videoerror));
    press("Canvas/ShopPanel/CoinOffer");
    ASSERT_TRUE(untilVideoHandled());
    EXPECT_TRUE(shown(m.videoerror));
    EXPECT_EQ(stored(keys::Coins), 0);
    EXPECT_EQ(stored(keys::reward), 0);

    // The manager asks again 20 seconds after a failed play; the next offer pays.
    w.service<AdSdk>().script("rewarded", "fill");
    w.runSeconds(21);
    press("Canvas/ShopPanel/CoinOffer");
    ASSERT_TRUE(untilVideoHandled());
    EXPECT_EQ(stored(keys::Coins), 500);
}

TEST_F(Rewards, WithoutAnOutcomeTheOfferStaysArmedAndALaterOneReplacesTheKind) {
    w.service<AdSdk>().script("rewarded", "never");
    MenuManager& m = load();
    settleAds();
    call("Rewards", 0);
    EXPECT_FALSE(untilVideoHandled(5));
    call("Rewards", 1);
    EXPECT_TRUE(m.Video);
    EXPECT_EQ(m.Rewrd, 1);
    store(keys::reward, 1);
    w.frame();
    EXPECT_EQ(stored(keys::Level), 1);
    EXPECT_EQ(stored(keys::Coins), 0);
}
