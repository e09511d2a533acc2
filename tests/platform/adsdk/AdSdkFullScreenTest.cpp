// Full-screen adverts as a phone shows them: while one (or the consent dialog) is up the
// world is suspended and the network's events wait, in order, for the first frame after it;
// a phone's interstitial stays up until the user closes it (up to its cap); the network paces
// interstitials (an interval, a new user's grace) and answers rewarded videos whenever asked.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceClose);
        while (w.time().deviceTime - closesAt < c.sinceClose - 1e-6) w.frame();
        events.clear();
        mark = w.log().size();
        ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
        EXPECT_EQ(logSince(mark), c.line.empty() ? Texts{} : Texts{c.line});
        w.runSeconds(0.2f);
        EXPECT_EQ(events.texts(),
                  Texts{c.line.empty() ? "interstitialLoaded inter1" : "interstitialFailed inter1 no fill"});
    }
}

TEST_F(AdSdkTest, WithoutAnIntervalAndForVideosNothingIsPaced) {
    ready();
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    sdk.showInterstitial("inter1");
    sdk.requestInterstitial("inter1", "", "");  // interval 0: fills even under the advert
    w.runSeconds(1.1f);
    EXPECT_EQ(events.texts(), (Texts{"interstitialLoaded inter1", "interstitialShown inter1",
                                     "interstitialLoaded inter1", "interstitialDismissed inter1"}));

    // Rewarded videos come whenever the player asks, interval or not.
    script("interstitial-interval", "120");
    sdk.showInterstitial("inter1");
    w.runSeconds(1.1f);
    events.clear();
    ASSERT_TRUE(requestVideo("video1"));
    w.runSeconds(0.3f);
    EXPECT_EQ(events.texts(), Texts{"rewardedVideoLoaded video1"});
}

// The interstitial as a phone's network serves it (what the window and the automated player
// start from): it stays up until the user closes it - the close control shows after 5 s - and
// closes itself only at its cap of 30 s.
TEST_F(AdSdkTest, APhonesInterstitialWaitsForTheUserUpToItsCap) {
    ready();
    struct Case {
        const char* how;
        double closeAt;   // seconds into the advert the user tries to close it; 0: never
        double closedAt;  // when it is gone
    };
    const Case cases[] = {
        {"closed once its control shows", 5, 5},
        {"closed a while later", 17.5, 17.5},
        {"left alone: closes itself at its cap", 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        sdk.setSettings([] {
            AdNetworkScript s = AdNetworkScript::phone();
            s.interstitialInterval = 0;  // one after another here
            s.interstitialGrace = 0;     // a player past the first minutes
            return s;
        }());
        ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
        w.runSeconds(0.3f);
        events.clear();
        ASSERT_TRUE(sdk.showInterstitial("inter1"));
        const double shown = w.time().deviceTime;
        auto at = [&] { return w.time().deviceTime - shown; };
        ASSERT_FLOAT_EQ(sdk.presentation().fullScreen->length, 30);
        // Not closable before its control shows; still up right before the end.
        while (at() < 4.9) w.frame();
        EXPECT_FALSE(sdk.closeFullScreen());
        ASSERT_TRUE(sdk.presentation().fullScreen);
        while (at() < (c.closeAt > 0 ? c.closeAt : 29.9) - 1e-6) w.frame();
        ASSERT_TRUE(sdk.presentation().fullScreen) << "still up at " << at() << " s";
        EXPECT_TRUE(sdk.presentation().fullScreen->closable);
        if (c.closeAt > 0) EXPECT_TRUE(sdk.closeFullScreen());
        else w.runSeconds(0.1f + 1.f / 60);
        EXPECT_FALSE(sdk.presentation().fullScreen);
        EXPECT_NEAR(at(), c.closedAt, 0.05);
        w.frame();
        EXPECT_EQ(events.texts(), (Texts{"interstitialShown inter1", "interstitialDismissed inter1"}));
    }
}

// A new user gets no interstitial until the app has counted its grace of engaged time (as
// the app counts it: here a game's battles); the time counts on this device's store, across
// runs, and a run without a grace counts nothing.
TEST_F(AdSdkTest, ANewUserGetsNoInterstitialUntilTheGraceIsSpent) {
    ready();
    script("interstitial-grace", "120");
    const std::string refused = "AdSdk: requestInterstitial(inter1): no fill: ";
    struct Case {
        double engaged;    // seconds the app reports before the request
        std::string line;  // "" for a fill
    };
    const Case cases[] = {
        {0, refused + "a new user, 0.0 s engaged of the 120.0 s before a first interstitial"},
        {37.5, refused + "a new user, 37.5 s engaged of the 120.0 s before a first interstitial"},
        {119.9, refused + "a new user, 119.9 s engaged of the 120.0 s before a first interstitial"},
        {120, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engaged);
        while (sdk.engagedSeconds() < c.engaged - 1e-6)
            sdk.addEngagedTime(std::min(1.0 / 60, c.engaged - sdk.engagedSeconds()));
        events.clear();
        std::size_t mark = w.log().size();
        ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
        EXPECT_EQ(logSince(mark), c.line.empty() ? Texts{} : Texts{c.line});
        w.runSeconds(0.3f);
        EXPECT_EQ(events.texts(),
                  Texts{c.line.empty() ? "interstitialLoaded inter1" : "interstitialFailed inter1 no fill"});
    }
    // Kept in the store in whole seconds while it counts, and not past the grace.
    EXPECT_EQ(w.store().getInt(AdSdk::kEngagedKey), 120);
    // A stored value we never write (negative) counts as none; a grace far past what the store
    // holds counts without trouble.
    ts::test::TestWorld odd;
    odd.store().setInt(AdSdk::kEngagedKey, -7);
    AdSdk& oddSdk = odd.service<AdSdk>();
    ASSERT_EQ(oddSdk.script("interstitial-grace", "1e12"), "");
    EXPECT_EQ(oddSdk.engagedSeconds(), 0);
    oddSdk.addEngagedTime(25.5);
    EXPECT_EQ(odd.store().getInt(AdSdk::kEngagedKey), 25);
    oddSdk.addEngagedTime(3);
    EXPECT_EQ(odd.store().getInt(AdSdk::kEngagedKey), 25) << "written every ten seconds";
    sdk.addEngagedTime(30);
    EXPECT_EQ(w.store().getInt(AdSdk::kEngagedKey), 120);

    // The next run on this store starts where this one ended: no grace again.
    ts::test::TestWorld next;
    next.setStore(w.storePtr());
    AdSdk& again = next.service<AdSdk>();
    again.setSettings(sdk.settings());
    EXPECT_GE(again.engagedSeconds(), 120);

    // Without a grace nothing is counted or stored.
    ts::test::TestWorld fresh;
    AdSdk& plain = fresh.service<AdSdk>();
    plain.addEngagedTime(50);
    EXPECT_FALSE(fresh.store().has(AdSdk::kEngagedKey));
}

// What an advert shows is one of the network's creatives, in turn from show to show, whatever
// its kind; a banner strip shows one too.
TEST_F(AdSdkTest, EachAdvertShowsTheNetworksCreativesInTurn) {
    ready();
    const std::vector<AdCreative>& all = adCreatives();
    ASSERT_GE(all.size(), 2u);
    std::vector<std::string> seen;
    for (int i = 0; i < static_cast<int>(all.size()) + 1; ++i) {
        bool video = i % 2 == 1;
        if (video) requestVideo("video1");
        else sdk.requestInterstitial("inter1", "", "");
        w.runSeconds(0.3f);
        ASSERT_TRUE(video ? sdk.showRewardedVideo("video1", "") : sdk.showInterstitial("inter1"));
        auto fs = sdk.presentation().fullScreen;
        ASSERT_TRUE(fs);
        EXPECT_FALSE(fs->creative.title.empty());
        EXPECT_FALSE(fs->creative.action.empty());
        seen.push_back(fs->creative.title);
        w.runSeconds(1.2f);
    }
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(seen[i], all[i].title);
    EXPECT_EQ(seen.back(), all.front().title) << "round again";

    sdk.requestBanner("banner1", 1, 2, "", "");
    w.runSeconds(0.3f);
    ASSERT_EQ(sdk.presentation().banners.size(), 1u);
    EXPECT_FALSE(sdk.presentation().banners[0].creative.title.empty());
}
