// Banner, interstitial and rewarded-video placements of the simulated network: fills and
// failures after the latency, the banner views, full-screen adverts for video-length, the
// event order of a rewarded video, and what a show does with nothing loaded.
#include "AdSdkFixture.h"

using namespace ts;
using ts::test::AdSdkTest;

using Texts = std::vector<std::string>;

// One row of the table below. The frames column is the latency times 60: 0.2 s gives 12 and 1 s
// gives 60. A latency of 0 still gives 1, because an answer arrives no sooner than the frame after
// the request.
struct BannerCase {
    const char* fill;
    int sizeCode;
    const char* latency;  // "default" keeps 0.2 s
    int frames;           // from the request to the answer at 1/60 s
    const char* event;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BannerCase. Without it a failing row would be reported as raw bytes.
void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.fill << ", size " << c.sizeCode << ", latency " << c.latency << " (" << c.event << ")";
}

// AdSdkTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class BannerLoadTest : public AdSdkTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerLoadTest, AnswersAfterTheLatency) {
    const BannerCase& c = GetParam();
    ready();
    script("banner", c.fill);
    // "default" is never passed to the script. Those rows run on the SDK's own latency, so their
    // 12 frames also pin that default at 0.2 s.
    if (std::string(c.latency) != "default") script("latency", c.latency);
    ASSERT_TRUE(sdk.requestBanner("banner1", 5, c.sizeCode, "", ""));
    // Stops one frame short of the answer, so an early event fails here and a late one fails after
    // the next frame. For the row with latency 0 this runs no frames at all and checks that the
    // request does not answer from inside the call.
    w.runFrames(c.frames - 1);
    EXPECT_TRUE(events.entries.empty());
    w.runFrames(1);
    EXPECT_EQ(events.texts(), Texts{c.event});
    // Two more seconds, longer than the longest latency in the table, would bring out a repeated
    // answer.
    w.runSeconds(2);
    EXPECT_EQ(events.entries.size(), 1u);

    // A fill leaves a view carrying the position and size code of the request, while a failed load
    // leaves none.
    auto banners = sdk.presentation().banners;
    if (std::string(c.fill) == "fill") {
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0].id, "banner1");
        EXPECT_EQ(banners[0].position, 5);
        EXPECT_EQ(banners[0].sizeCode, c.sizeCode);
        EXPECT_EQ(banners[0].size.height, adSizeOf(c.sizeCode)->height);
    } else {
        EXPECT_TRUE(banners.empty());
    }
}

// The number in an adLoaded text is the height for the size code: code 3 is 336x280 and reports
// 280, code 9 is full width by 90 and reports 90.
INSTANTIATE_TEST_SUITE_P(Fills, BannerLoadTest,
                         ::testing::Values(BannerCase{"fill", 3, "default", 12, "adLoaded banner1 280"},
                                           BannerCase{"fill", 9, "1", 60, "adLoaded banner1 90"},
                                           BannerCase{"nofill", 3, "default", 12, "adFailed banner1 no fill"},
                                           BannerCase{"nofill", 0, "0", 1, "adFailed banner1 no fill"}));

TEST(AdSizes, MaximumSizeCodesInPixels) {
    // Width 0: the full screen width.
    const int expected[12][2] = {{300, 50}, {300, 250}, {320, 50}, {336, 280}, {468, 60}, {728, 90},
                                 {970, 90}, {970, 250}, {0, 50},   {0, 90},    {0, 250},  {0, 280}};
    // The row index is the size code, so the order of the table matters.
    for (int code = 0; code < 12; ++code) {
        auto s = adSizeOf(code);
        ASSERT_TRUE(s) << code;
        EXPECT_EQ(s->width, expected[code][0]) << code;
        EXPECT_EQ(s->height, expected[code][1]) << code;
    }
    // -1 and 12 are the nearest values outside the range 0 to 11. They give an empty result
    // instead of a default size.
    EXPECT_FALSE(adSizeOf(-1));
    EXPECT_FALSE(adSizeOf(12));
}

// An unknown code does not make the request return false. The reason is logged as a warning during
// the call and comes again as an adFailed event after the normal latency, with the same wording in
// both.
TEST_F(AdSdkTest, BannerWithUnknownCodesWarnsAndFails) {
    ready();
    struct Case {
        int position, size;
        const char* why;
    };
    // Each row has just one bad code next to a valid one, so the reason can only name that code.
    for (Case c : {Case{7, 3, "unknown position code 7"}, Case{-1, 3, "unknown position code -1"},
                   Case{1, 12, "unknown size code 12"}}) {
        SCOPED_TRACE(c.why);
        events.clear();
        // Marking the log before the call limits the comparison to the lines this request writes.
        std::size_t mark = w.log().size();
        EXPECT_TRUE(sdk.requestBanner("banner1", c.position, c.size, "", ""));
        EXPECT_EQ(logSince(mark), Texts{std::string("AdSdk: warning: requestBanner(banner1): ") + c.why});
        w.runSeconds(0.2f);
        EXPECT_EQ(events.texts(), Texts{std::string("adFailed banner1 ") + c.why});
    }
    EXPECT_TRUE(sdk.presentation().banners.empty());
}

TEST_F(AdSdkTest, LoadedBannerViewIsShownHiddenAndDestroyed) {
    ready();
    sdk.requestBanner("banner1", 1, 3, "", "");
    sdk.requestBanner("native1", 4, 0, "", "");
    w.runSeconds(0.2f);
    // Reads the presentation anew on each call. It lists only the views on screen, so a hidden
    // banner is missing from it although it still exists.
    auto ids = [&] {
        Texts out;
        for (auto& b : sdk.presentation().banners) out.push_back(b.id);
        return out;
    };
    EXPECT_EQ(ids(), (Texts{"banner1", "native1"}));

    EXPECT_TRUE(sdk.showBanner("native1", false));
    EXPECT_EQ(ids(), Texts{"banner1"});
    // Showing the view again needs no new request, and it returns to its old place after banner1.
    EXPECT_TRUE(sdk.showBanner("native1", true));
    EXPECT_EQ(ids(), (Texts{"banner1", "native1"}));

    // A fresh load brings a hidden view back on screen: the network shows what it loads.
    sdk.showBanner("native1", false);
    sdk.requestBanner("native1", 4, 0, "", "");
    w.runSeconds(0.2f);
    EXPECT_EQ(ids(), (Texts{"banner1", "native1"}));

    EXPECT_TRUE(sdk.destroyBanner("banner1"));
    EXPECT_EQ(ids(), Texts{"native1"});
    std::size_t mark = w.log().size();
    // Both calls return true although the view is gone, so the return value does not tell whether
    // there was anything to act on. Only the warning does.
    EXPECT_TRUE(sdk.showBanner("banner1", true));
    EXPECT_TRUE(sdk.destroyBanner("banner1"));
    EXPECT_EQ(logSince(mark),
              (Texts{"AdSdk: warning: showBanner(banner1): no banner has been requested for this ad unit",
                     "AdSdk: warning: destroyBanner(banner1): no banner has been requested for this ad unit"}));
    EXPECT_EQ(ids(), Texts{"native1"});
}

// The destroy comes 5 frames into a 12-frame load. It cancels the pending answer altogether:
// neither adLoaded nor adFailed arrives, and the late load does not bring the view back.
TEST_F(AdSdkTest, BannerDestroyedWhileLoadingGetsNoAnswer) {
    ready();
    sdk.requestBanner("banner1", 1, 3, "", "");
    w.runFrames(5);
    sdk.destroyBanner("banner1");
    w.runSeconds(1);
    EXPECT_TRUE(events.entries.empty());
    EXPECT_TRUE(sdk.presentation().banners.empty());
}

TEST_F(AdSdkTest, InterstitialLoadsAndShowsFullScreenForVideoLength) {
    ready();
    ASSERT_TRUE(sdk.requestInterstitial("inter1", "", ""));
    w.runSeconds(0.2f);
    EXPECT_EQ(events.texts(), Texts{"interstitialLoaded inter1"});

    // Taken before the show, as the base for the event frames below.
    std::int64_t shownAt = w.time().frameCount;
    ASSERT_TRUE(sdk.showInterstitial("inter1"));
    auto fs = sdk.presentation().fullScreen;
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->kind, FullScreenKind::Interstitial);
    EXPECT_EQ(fs->id, "inter1");
    EXPECT_FLOAT_EQ(fs->length, 1);
    EXPECT_FLOAT_EQ(fs->secondsLeft, 1);
    w.runSeconds(0.5f);
    ASSERT_TRUE(sdk.presentation().fullScreen);
    EXPECT_NEAR(sdk.presentation().fullScreen->secondsLeft, 0.5, 1e-4);
    w.runSeconds(0.5f);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    // The app was suspended underneath: it hears of both in the first frame after.
    EXPECT_EQ(events.texts(), Texts{"interstitialLoaded inter1"});
    w.frame();
    EXPECT_EQ(events.texts(),
              (Texts{"interstitialLoaded inter1", "interstitialShown inter1", "interstitialDismissed inter1"}));
    // The advert lasts 1 s, which is 60 frames, and the events are delivered in the first frame
    // after it: 60 + 1 = 61. The shown event carries the same frame as the dismissed one because
    // it was held back while the world was suspended.
    EXPECT_EQ(events.frameOf("interstitialShown inter1"), shownAt + 61);
    EXPECT_EQ(events.frameOf("interstitialDismissed inter1"), shownAt + 61);

    // The show used the interstitial up.
    events.clear();
    std::size_t mark = w.log().size();
    // With nothing loaded the call still returns true and sends no event, only a log warning. A
    // rewarded video differs here: it reports the same situation with rewardedVideoFailedToPlay.
    EXPECT_TRUE(sdk.showInterstitial("inter1"));
    EXPECT_EQ(logSince(mark), Texts{"AdSdk: warning: showInterstitial(inter1): no interstitial is loaded"});
    w.runSeconds(2);
    EXPECT_TRUE(events.entries.empty());
    EXPECT_FALSE(sdk.presentation().fullScreen);
}

TEST_F(AdSdkTest, InterstitialNofillFailsAndLeavesNothingToShow) {
    ready();
    script("interstitial", "nofill");
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    EXPECT_EQ(events.texts(), Texts{"interstitialFailed inter1 no fill"});
    std::size_t mark = w.log().size();
    sdk.showInterstitial("inter1");
    EXPECT_EQ(logSince(mark), Texts{"AdSdk: warning: showInterstitial(inter1): no interstitial is loaded"});
    w.runSeconds(2);
    // Still just the failure from the load: the refused show added neither a shown nor a dismissed
    // event.
    EXPECT_EQ(events.entries.size(), 1u);
}

// A word for the "rewarded" script key and the complete event list, in order, that one request
// followed by one show must give.
struct RewardedCase {
    const char* mode;
    Texts events;
};

void PrintTo(const RewardedCase& c, std::ostream* os) { *os << c.mode; }

class RewardedModeTest : public AdSdkTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedModeTest, RequestThenShowGivesTheScriptedEvents) {
    ready();
    script("rewarded", GetParam().mode);
    ASSERT_TRUE(requestVideo("video1"));
    w.runSeconds(0.2f);
    // True in each mode, even for "nofill" where there is no video to show. The outcome is told by
    // the events alone.
    ASSERT_TRUE(sdk.showRewardedVideo("video1", ""));
    // Far longer than the 1 s video, so the missing events of "never" are real silence and not a
    // delay.
    w.runSeconds(10);
    EXPECT_EQ(events.texts(), GetParam().events);
    EXPECT_FALSE(sdk.presentation().fullScreen);

    // Whatever became of it, the show used the video up.
    events.clear();
    // A second show gives the same failure in all four modes, which proves that "playfail" and
    // "never" spend the loaded video just as a full play does.
    sdk.showRewardedVideo("video1", "");
    w.runFrames(1);
    EXPECT_EQ(events.texts(), Texts{"rewardedVideoFailedToPlay video1 no video loaded"});
}

// In "never" the video loads but the show is followed by nothing, not even a failure. The mode
// words also become the test name suffixes, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Modes, RewardedModeTest,
    ::testing::Values(
        RewardedCase{"fill",
                     {"rewardedVideoLoaded video1", "rewardedVideoShown video1",
                      "rewardedVideoReceivedReward video1 reward 1", "rewardedVideoClosed video1"}},
        RewardedCase{"nofill",
                     {"rewardedVideoFailed video1 no fill", "rewardedVideoFailedToPlay video1 no video loaded"}},
        RewardedCase{"playfail",
                     {"rewardedVideoLoaded video1", "rewardedVideoFailedToPlay video1 video failed to play"}},
        RewardedCase{"never", {"rewardedVideoLoaded video1"}}),
    [](const auto& info) { return std::string(info.param.mode); });

// Length times 60 gives the frames on screen: 2.5 s is 150. A length of 0 still takes one frame,
// so the advert can be seen right after the show.
TEST_F(AdSdkTest, RewardedVideoPlaysForVideoLength) {
    ready();
    struct Case {
        const char* length;
        int closeAfter;  // frames from the show to its end; its events come in the frame after
    };
    for (Case c : {Case{"1", 60}, Case{"2.5", 150}, Case{"0", 1}}) {
        SCOPED_TRACE(c.length);
        script("video-length", c.length);
        requestVideo("video1");
        w.runSeconds(0.2f);
        events.clear();
        std::int64_t at = w.time().frameCount;
        sdk.showRewardedVideo("video1", "");
        auto fs = sdk.presentation().fullScreen;
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->kind, FullScreenKind::RewardedVideo);
        EXPECT_EQ(fs->id, "video1");
        // 180 frames cover the longest case, whose events come at frame 151. The screen is
        // therefore clear and the unit spent before the next case requests video1 again.
        w.runSeconds(3);
        EXPECT_EQ(events.texts(), (Texts{"rewardedVideoShown video1", "rewardedVideoReceivedReward video1 reward 1",
                                         "rewardedVideoClosed video1"}));
        // The three events share one frame, the first after the video: 61, 151 and 2 for the three
        // lengths.
        EXPECT_EQ(events.frameOf("rewardedVideoShown video1"), at + c.closeAfter + 1);
        EXPECT_EQ(events.frameOf("rewardedVideoReceivedReward video1 reward 1"), at + c.closeAfter + 1);
        EXPECT_EQ(events.frameOf("rewardedVideoClosed video1"), at + c.closeAfter + 1);
    }
}

TEST_F(AdSdkTest, ARewardedVideosRewardIsWhatTheNetworkSetsForIt) {
    ready();
    // Starts from the current settings because setSettings takes a whole script. Only the reward
    // changes and the other values stay as they were.
    AdNetworkScript settings = sdk.settings();
    settings.rewardLabel = "gems";
    settings.rewardAmount = 25;
    sdk.setSettings(settings);
    requestVideo("video1");
    w.runSeconds(0.2f);
    events.clear();
    sdk.showRewardedVideo("video1", "");
    w.runSeconds(2);
    EXPECT_EQ(events.texts(), (Texts{"rewardedVideoShown video1", "rewardedVideoReceivedReward video1 gems 25",
                                     "rewardedVideoClosed video1"}));
}

TEST_F(AdSdkTest, ARewardedVideoHasNoCloseControlAndPlaysToItsEnd) {
    ready();
    // 8 s runs well past the 5 s at which an interstitial of this length could be closed, so the
    // later looks show that a rewarded video gets no control at all.
    script("video-length", "8");
    requestVideo("video1");
    w.runSeconds(0.2f);
    events.clear();
    sdk.showRewardedVideo("video1", "");
    // Looked at 0.15 s, 5 s and 7.5 s into the video.
    for (float step : {0.15f, 4.85f, 2.5f}) {
        w.runSeconds(step);
        SCOPED_TRACE(step);
        auto fs = sdk.presentation().fullScreen;
        ASSERT_TRUE(fs);
        EXPECT_FALSE(fs->closable);
        EXPECT_FALSE(sdk.closeFullScreen());
    }
    // Brings the total to 8.1 s, enough for the end at 8 s and the frame after it that delivers
    // the events.
    w.runSeconds(0.6f);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    EXPECT_EQ(events.texts(), (Texts{"rewardedVideoShown video1", "rewardedVideoReceivedReward video1 reward 1",
                                     "rewardedVideoClosed video1"}));
}

TEST_F(AdSdkTest, AnInterstitialCanBeClosedOnceItsControlShows) {
    ready();
    // The advert must outlast the 5 s before the control shows, or it would end by itself first.
    script("video-length", "8");
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    events.clear();
    sdk.showInterstitial("inter1");
    w.runSeconds(4.9f);
    auto fs = sdk.presentation().fullScreen;
    ASSERT_TRUE(fs);
    EXPECT_FALSE(fs->closable);
    // 5 s less the 4.9 s already played.
    EXPECT_NEAR(fs->closeIn, 0.1, 1e-3);
    EXPECT_FALSE(sdk.closeFullScreen());
    w.runSeconds(0.1f);
    ASSERT_TRUE(sdk.presentation().fullScreen);
    EXPECT_TRUE(sdk.presentation().fullScreen->closable);
    EXPECT_EQ(sdk.presentation().fullScreen->closeIn, 0);
    EXPECT_TRUE(sdk.closeFullScreen());
    EXPECT_FALSE(sdk.presentation().fullScreen);
    // With nothing on screen there is nothing to close, so a second call returns false.
    EXPECT_FALSE(sdk.closeFullScreen());
    w.frame();
    EXPECT_EQ(events.texts(), (Texts{"interstitialShown inter1", "interstitialDismissed inter1"}));
    // The end that was due later finds it gone: nothing more comes.
    w.runSeconds(4);
    // About 9 s have passed since the show, beyond the 8 s at which the advert would have ended by
    // itself.
    EXPECT_EQ(events.entries.size(), 2u);
}

TEST_F(AdSdkTest, ShowWhileAnotherAdvertIsOnScreenIsRefused) {
    ready();
    requestVideo("video1");
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    events.clear();

    sdk.showInterstitial("inter1");
    // The refusal is an event of its own and waits with the others, so it lands between shown and
    // dismissed, in the order things happened.
    sdk.showRewardedVideo("video1", "");
    w.runSeconds(1);
    w.frame();
    EXPECT_EQ(events.texts(),
              (Texts{"interstitialShown inter1", "rewardedVideoFailedToPlay video1 another advert is showing",
                     "interstitialDismissed inter1"}));

    // The refused video is still loaded; now it plays, and an interstitial is refused instead.
    events.clear();
    // Only the interstitial is requested again, since its show used it up. A new request for
    // video1 would hide whether the refused show had kept its video.
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    sdk.showRewardedVideo("video1", "");
    std::size_t mark = w.log().size();
    sdk.showInterstitial("inter1");
    // A refused interstitial leaves only this log line, so the event list below holds nothing of
    // it beyond its load.
    EXPECT_EQ(logSince(mark), Texts{"AdSdk: warning: showInterstitial(inter1): another advert is on screen"});
    w.runSeconds(2);
    w.frame();
    EXPECT_EQ(events.texts(), (Texts{"interstitialLoaded inter1", "rewardedVideoShown video1",
                                     "rewardedVideoReceivedReward video1 reward 1", "rewardedVideoClosed video1"}));
}

// A repeated request still returns true but starts no second load. The log line tells the two
// reasons apart: a load under way, or an advert already held.
TEST_F(AdSdkTest, ALoadForAUnitAlreadyLoadingOrLoadedIsIgnoredWithOneLine) {
    ready();
    struct Case {
        const char* what;
        std::function<bool()> request;
        std::string unit;
        std::string loaded;
        std::string advert;  // how the log line names what the unit holds
    };
    const Case cases[] = {
        {"rewarded video", [&] { return requestVideo("video1"); }, "requestRewardedVideo(video1)",
         "rewardedVideoLoaded video1", "a video"},
        {"interstitial", [&] { return sdk.requestInterstitial("inter1", "", ""); }, "requestInterstitial(inter1)",
         "interstitialLoaded inter1", "an interstitial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        ASSERT_TRUE(c.request());
        // 3 frames into the 12-frame latency, so the first load is still pending.
        w.runFrames(3);
        std::size_t mark = w.log().size();
        EXPECT_TRUE(c.request());  // still loading
        EXPECT_EQ(logSince(mark),
                  Texts{"AdSdk: " + c.unit + ": ignored, a load for this ad unit is already under way"});
        // Time enough for the repeated request to be answered too, had it been accepted. The
        // single loaded event shows that it was not.
        w.runSeconds(0.5f);
        EXPECT_EQ(events.texts(), Texts{c.loaded});
        mark = w.log().size();
        EXPECT_TRUE(c.request());  // holds one
        EXPECT_EQ(logSince(mark), Texts{"AdSdk: " + c.unit + ": ignored, this ad unit already holds " + c.advert});
        w.runSeconds(0.5f);
        // The log of events was not cleared since the first request, so this still counts one load
        // for three requests.
        EXPECT_EQ(events.texts(), Texts{c.loaded});
    }
    // Once shown, the unit loads again.
    events.clear();
    // The show takes the video out of the unit at once, so the next request is accepted while the
    // first video plays. It loads after 0.2 s, ahead of the reward and close at 1 s.
    sdk.showRewardedVideo("video1", "");
    EXPECT_TRUE(requestVideo("video1"));
    w.runSeconds(1.5f);
    // In the order they happened: the new video loaded while the first still played.
    EXPECT_EQ(events.texts(), (Texts{"rewardedVideoShown video1", "rewardedVideoLoaded video1",
                                     "rewardedVideoReceivedReward video1 reward 1", "rewardedVideoClosed video1"}));
}
