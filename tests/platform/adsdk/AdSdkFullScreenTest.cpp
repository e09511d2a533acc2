// Full-screen adverts as a phone shows them: while one (or the consent dialog) is up the
// world is suspended and the network's events wait, in order, for the first frame after it;
// the network paces interstitials and answers rewarded videos whenever asked.
#include "AdSdkFixture.h"

using namespace ts;
using ts::test::AdSdkTest;

using Texts = std::vector<std::string>;

// Puts an advert or the consent dialog up, makes requests underneath it and checks when their
// answers reach the event log. Frames run during an advert still move the network's clock, so a 1
// s advert ends after 60 of them, yet nothing is delivered until one more frame has run. Delivery
// follows the time each answer fell due: here the banner at 12 frames, the video at 6 + 12 = 18
// and the dismissal at 60. The pacing tests rely on the same clock, measured from an
// interstitial's close.
TEST_F(AdSdkTest, EverythingTheNetworkAnswersUnderAnAdvertComesInOrderInTheFrameAfter) {
    ready();
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    events.clear();
    sdk.showInterstitial("inter1");
    EXPECT_TRUE(w.suspendRequested());
    // Answered while the advert is up, in this order.
    sdk.requestBanner("banner1", 0, 2, "", "");
    w.runFrames(6);
    requestVideo("video1");
    w.runSeconds(0.5f);
    EXPECT_TRUE(w.suspended());
    EXPECT_TRUE(events.entries.empty());
    w.runSeconds(0.4f);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    EXPECT_TRUE(events.entries.empty()) << "delivered in the frame the advert closed in";
    std::int64_t after = w.time().frameCount + 1;
    w.frame();
    EXPECT_FALSE(w.suspended());
    EXPECT_EQ(events.texts(), (Texts{"interstitialShown inter1", "adLoaded banner1 50", "rewardedVideoLoaded video1",
                                     "interstitialDismissed inter1"}));
    for (auto& e : events.entries) EXPECT_EQ(e.frame, after) << e.text;
}

TEST_F(AdSdkTest, TheNetworkClockRunsOnWhileGameAndRealTimeHold) {
    ready();
    requestVideo("video1");
    w.runSeconds(0.2f);
    double game = w.time().time, real = w.time().realtime, device = w.time().deviceTime;
    sdk.showRewardedVideo("video1", "");
    w.runSeconds(1);  // the video's length
    EXPECT_EQ(w.time().time, game);
    EXPECT_EQ(w.time().realtime, real);
    EXPECT_NEAR(w.time().deviceTime - device, 1, 1e-6);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    w.frame();
    // Real time resumes with a single 1/60 s step: the second spent under the video is not made up
    // in the first frame after it.
    EXPECT_NEAR(w.time().realtime - real, 1.0 / 60, 1e-6);
}

TEST_F(AdSdkTest, TheConsentDialogSuspendsTheWorldUntilTheChoice) {
    ready();
    sdk.loadConsentDialog();
    w.runSeconds(0.2f);
    sdk.showConsentDialog();
    EXPECT_TRUE(w.suspendRequested());
    requestVideo("video1");
    // The dialog has no running time like an advert's, so it is still up long after the video's
    // answer fell due at 0.2 s; it takes the choice to release the world.
    w.runSeconds(1);
    EXPECT_TRUE(w.suspended());
    EXPECT_TRUE(events.entries.empty());
    sdk.grantConsent();
    EXPECT_FALSE(w.suspendRequested());
    w.frame();
    EXPECT_EQ(events.texts(), Texts{"rewardedVideoLoaded video1"});
}

TEST_F(AdSdkTest, InterstitialsArePacedFromTheCloseOfTheLastOne) {
    ready();
    script("interstitial-interval", "120");
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    const std::string rule = " (at most one interstitial in 120.0 s)";
    const std::string refused = "AdSdk: requestInterstitial(inter1): no fill: ";

    sdk.showInterstitial("inter1");  // lasts 1 s
    // Device time is the clock to compare with, because game and real time stand still under the
    // advert.
    const double closesAt = w.time().deviceTime + 1;
    w.runSeconds(0.5f);
    events.clear();
    std::size_t mark = w.log().size();
    ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
    EXPECT_EQ(logSince(mark), Texts{refused + "an interstitial is on screen" + rule});
    w.runSeconds(0.6f);
    EXPECT_EQ(events.texts(),
              (Texts{"interstitialShown inter1", "interstitialFailed inter1 no fill", "interstitialDismissed inter1"}));

    struct Case {
        double sinceClose;  // when the request is made
        std::string line;   // "" for a fill
    };
    const Case cases[] = {
        {10, refused + "the last interstitial closed 10.0 s ago" + rule},
        {119.8, refused + "the last interstitial closed 119.8 s ago" + rule},
        {120, ""},
    };
    // 119.8 s after the close is already 120.8 s after the show, so a refusal there proves that
    // the interval counts from the close. The 0.2 s wait for that failure then brings the clock to
    // 120 s, where the request fills: a refused request does not restart the interval.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceClose);
        while (w.time().deviceTime - closesAt < c.sinceClose - 1e-6) w.frame();
        events.clear();
        mark = w.log().size();
        ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
        EXPECT_EQ(logSince(mark), c.line.empty() ? Texts{} : Texts{c.line});
        w.runSeconds(0.2f);
        EXPECT_EQ(events.texts(), Texts{c.line.empty() ? "interstitialLoaded inter1" : "interstitialFailed inter1 no fill"});
    }
}

TEST_F(AdSdkTest, WithoutAnIntervalAndForVideosNothingIsPaced) {
    ready();
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    sdk.showInterstitial("inter1");
    sdk.requestInterstitial("inter1", "", "");  // interval 0: fills even under the advert
    w.runSeconds(1.1f);
    EXPECT_EQ(events.texts(), (Texts{"interstitialLoaded inter1", "interstitialShown inter1", "interstitialLoaded inter1",
                                     "interstitialDismissed inter1"}));

    // Rewarded videos come whenever the player asks, interval or not.
    script("interstitial-interval", "120");
    // Puts an interstitial's close about 0.1 s before the video request, well inside the 120 s in
    // which another interstitial would be refused.
    sdk.showInterstitial("inter1");
    w.runSeconds(1.1f);
    events.clear();
    ASSERT_TRUE(requestVideo("video1"));
    w.runSeconds(0.3f);
    EXPECT_EQ(events.texts(), Texts{"rewardedVideoLoaded video1"});
}
