// The ad manager's placements and SDK events: the log lines of every operation with and
// without ids, the ad break in real time with its overlay, rewarded videos and the one
// outcome a show leaves under "reward", the retries after failed loads, native strips,
// and what an operation does when the SDK has not finished starting.
#include "AdsFixture.h"

using namespace ts;
using ads_test::AdsTest;
using ads_test::fieldOf;
using ads_test::kBannerUnit;
using ads_test::kInterstitialUnit;
using ads_test::kNativeUnit;
using ads_test::kRewardedUnit;
using ads_test::Lines;

namespace {

// The manager's own lines, without the SDK's.
Lines managerLines(const Lines& lines) {
    Lines out;
    // A match at position 0 means the line starts with the prefix, so a manager line that merely
    // mentions it further in is kept. Order and repeats are kept too, as the tests compare whole
    // lists.
    for (auto& l : lines)
        if (l.rfind("AdSdk: ", 0) != 0) out.push_back(l);
    return out;
}

// One operation by name, with the exact lines it must write, in order, when the active arrays hold
// ids and when they are empty.
struct OperationCase {
    const char* op;
    Lines withIds;
    // Compared with the unfiltered log, unlike withIds, so a line from the SDK would fail the case
    // as well.
    Lines whenEmpty;
};

// GoogleTest finds this through the parameter's type and prints the operation's name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.op; }

}  // namespace

class OperationLines : public AdsTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationLines, NameEachIdOrSayThatThereIsNone) {
    const OperationCase& c = GetParam();
    AdManager* m = makeManager();
    // Start-up makes its own requests, so they must be over before the mark or their lines would
    // be counted as the operation's.
    runUntilSettled();
    auto before = mark();
    ASSERT_TRUE(w.callOperation(*m, c.op));
    // No frame runs between the call and this check, so the expected lines are those written
    // inside the call itself. What follows in later frames is not part of withIds.
    EXPECT_EQ(managerLines(since(before)), c.withIds);
    w.runSeconds(1.5f);  // whatever the call started plays out

    // All four arrays are emptied whatever the operation, so one body serves every case. They are
    // emptied after set-up because start-up fills element 0 of each.
    m->_bannerAdUnits.clear();
    m->_nativeAdUnits.clear();
    m->_interstitialAdUnits.clear();
    m->_rewardedVideoAdUnits.clear();
    // A fresh mark keeps the lines of the first call and its late events out of the unfiltered
    // comparison below.
    before = mark();
    ASSERT_TRUE(w.callOperation(*m, c.op));
    EXPECT_EQ(since(before), c.whenEmpty) << "only the empty-array message";
}

// Showing a banner or native strip also requests one, so both halves report an empty array:
// ShowNative gives the banner wording from its show half, then the native wording from its request
// half. ShowInterstitial writes one line with ids, as its request comes in a later frame, but two
// without. The rewarded operations stay silent on an empty array. The operation name becomes the
// test's suffix, so it must be unique here and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, OperationLines,
    ::testing::Values(
        OperationCase{
            "RequestBanner", {"requesting banner with AdUnit: " + kBannerUnit}, {"No banner AdUnits available"}},
        OperationCase{"ShowBanner",
                      {"showing banner with AdUnit: " + kBannerUnit, "requesting banner with AdUnit: " + kBannerUnit},
                      {"No banner AdUnits available", "No banner AdUnits available"}},
        OperationCase{"HideBanner", {"hiding banner with AdUnit: " + kBannerUnit}, {"No banner AdUnits available"}},
        OperationCase{
            "DestroyBanner", {"destroying banner with AdUnit: " + kBannerUnit}, {"No banner AdUnits available"}},
        OperationCase{
            "RequestNative", {"requesting native with AdUnit: " + kNativeUnit}, {"No native AdUnits available"}},
        OperationCase{"ShowNative",
                      {"showing banner with AdUnit: " + kNativeUnit, "requesting native with AdUnit: " + kNativeUnit},
                      {"No banner AdUnits available", "No native AdUnits available"}},
        OperationCase{"HideNative", {"hiding banner with AdUnit: " + kNativeUnit}, {"No banner AdUnits available"}},
        OperationCase{
            "DestroyNative", {"destroying banner with AdUnit: " + kNativeUnit}, {"No banner AdUnits available"}},
        OperationCase{"RequestInterstitial",
                      {"requesting interstitial with AdUnit: " + kInterstitialUnit},
                      {"No Interstitial AdUnits available"}},
        OperationCase{"ShowInterstitial",
                      {"showing interstitial with AdUnit: " + kInterstitialUnit},
                      {"No Interstitial AdUnits available", "No Interstitial AdUnits available"}},
        OperationCase{"RequestRewarded", {"requesting rewarded video with AdUnit: " + kRewardedUnit}, {}},
        OperationCase{"showRewardedVideo",
                      {"showing rewarded video with AdUnit: " + kRewardedUnit,
                       "requesting rewarded video with AdUnit: " + kRewardedUnit},
                      {}}),
    [](const auto& info) { return std::string(info.param.op); });

// The show pass goes over both ids before the request pass starts, so the order is show, show,
// request, request and not show and request in turn.
TEST_F(AdsTest, ShowBannerShowsThenRequestsAFreshBannerForEveryId) {
    AdManager* m = makeManager();
    // Set before the first frame, because start-up replaces element 0, the single space, with the
    // Android banner id and leaves the second id as it is.
    m->_bannerAdUnits = {" ", "banner-second"};
    runUntilSettled();
    auto before = mark();
    m->ShowBanner();
    EXPECT_EQ(managerLines(since(before)),
              (Lines{"showing banner with AdUnit: " + kBannerUnit, "showing banner with AdUnit: banner-second",
                     "requesting banner with AdUnit: " + kBannerUnit, "requesting banner with AdUnit: banner-second"}));
}

// ---- the ad break

TEST_F(AdsTest, ShowInterstitialWithNothingLoadedOnlyWritesItsLine) {
    AdManager* m = makeManager();
    runUntilReady();  // the first request is still 3 seconds away
    auto before = mark();
    m->ShowInterstitial();
    // A few frames give a break that was started by mistake the time to raise the overlay or open
    // an advert, which the checks below would then see.
    w.runFrames(5);
    EXPECT_EQ(since(before), Lines{"showing interstitial with AdUnit: " + kInterstitialUnit});
    EXPECT_FALSE(overlay(*m).activeSelf());
    EXPECT_FALSE(sdk.presentation().fullScreen);
}

// The break delay keeps its default here. Even so the advert does not open inside the call but in
// the frame after it.
TEST_F(AdsTest, WithNoBreakDelayTheInterstitialShowsOnTheNextFrame) {
    AdManager* m = makeManager();
    runUntilSettled();
    ASSERT_TRUE(m->intestetialloaded);
    auto before = mark();
    m->ShowInterstitial();
    // The call itself raises the overlay and uses up the loaded flag, so a second call before the
    // advert opens finds nothing to show.
    EXPECT_TRUE(overlay(*m).activeSelf());
    EXPECT_FALSE(m->intestetialloaded);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    w.frame();
    auto shown = sdk.presentation().fullScreen;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, FullScreenKind::Interstitial);
    EXPECT_EQ(shown->id, kInterstitialUnit);
    EXPECT_FALSE(overlay(*m).activeSelf());
    // The request for the next interstitial belongs to the frame that opens this one;
    // ShowInterstitial on its own writes only the first line.
    EXPECT_EQ(since(before), (Lines{"showing interstitial with AdUnit: " + kInterstitialUnit,
                                    "requesting interstitial with AdUnit: " + kInterstitialUnit}));
}

TEST_F(AdsTest, TheAdBreakCountsRealTimeAndRunsOutDuringAPause) {
    AdManager* m = makeManager();
    m->IntestetailAdbreakDelay = 2;
    runUntilSettled();
    // Scaled game time now stands still, so a break counted in it would never end. The rest of the
    // test passes only if the counter uses real time.
    w.time().timeScale = 0;
    m->ShowInterstitial();
    w.runSeconds(1);
    // A second call during the break finds nothing loaded: its line only.
    auto before = mark();
    m->ShowInterstitial();
    EXPECT_EQ(since(before), Lines{"showing interstitial with AdUnit: " + kInterstitialUnit});
    // The break that is already running must survive the second call.
    EXPECT_TRUE(fieldOf<bool>(*m, "ShowIntestetial"));
    // 1 + 0.9 = 1.9 seconds of the 2 second break have passed, so the overlay must still be up and
    // no advert open.
    w.runSeconds(0.9f);
    EXPECT_TRUE(overlay(*m).activeSelf());
    EXPECT_FALSE(sdk.presentation().fullScreen);
    // Now 2.1 seconds have passed since the first call. Had the second call restarted the count,
    // it would stand at 1.1 and the advert would still be waiting.
    w.runSeconds(0.2f);
    EXPECT_TRUE(sdk.presentation().fullScreen);
    EXPECT_FALSE(overlay(*m).activeSelf());
    EXPECT_FALSE(fieldOf<bool>(*m, "ShowIntestetial"));
    // The counter goes back to zero with the flag, so the next break starts from a full delay.
    EXPECT_EQ(fieldOf<float>(*m, "timecounter"), 0);
    // The next interstitial was requested and loads (the network runs on real time too); the
    // manager hears of it once the advert, which suspends the game, has closed.
    w.runSeconds(0.3f);
    EXPECT_FALSE(m->intestetialloaded);
    // The advert opened at about 2 seconds into the test and lasts about one, so 1.2 seconds later
    // it has closed and the held load event has reached the manager.
    w.runSeconds(0.8f);
    EXPECT_FALSE(sdk.presentation().fullScreen);
    EXPECT_TRUE(m->intestetialloaded);
}

// The manager is put together by hand, without makeManager, on an object whose single child is not
// the overlay.
TEST_F(AdsTest, AMissingOverlayEndsTheBreakWithAnEngineError) {
    ts::GameObject* o = w.createObject("AdManager");
    w.createObject("OnlyChild", o);
    AdManager* m = o->addComponent<AdManager>();
    runUntilSettled();
    ASSERT_TRUE(w.callOperation(*m, "ShowInterstitial"));
    // The whole log is counted, not just the part after the call, so set-up must be free of engine
    // errors too and the break must report its error once, not once a frame.
    EXPECT_EQ(std::count_if(w.log().lines().begin(), w.log().lines().end(),
                            [](const std::string& l) { return l.rfind("Engine error: ", 0) == 0; }),
              1);
}

// ---- rewarded videos

struct TakenCase {
    bool takenAfterShown;  // a reader consumed the first 1 before the reward event
    // What the key holds after the show: 1 if nobody touched it, 0 if the reader took the first 1
    // and no second one followed.
    int leftUnderReward;
};

void PrintTo(const TakenCase& c, std::ostream* os) {
    *os << (c.takenAfterShown ? "taken after shown" : "left alone") << " (" << c.leftUnderReward << " left)";
}

class RewardedPlays : public AdsTest, public ::testing::WithParamInterface<TakenCase> {};

// One show makes three requests, one from the call, one on shown and one on received reward, yet
// it may store its outcome only once although two of the events could each write it.
TEST_P(RewardedPlays, RequestsAtOnceAndOnShownAndRewardAndStoresOneOutcome) {
    const TakenCase& c = GetParam();
    AdManager* m = makeManager();
    runUntilSettled();
    auto before = mark();
    const std::string request = "requesting rewarded video with AdUnit: " + kRewardedUnit;
    m->showRewardedVideo();
    EXPECT_EQ(starting(before, request).size(), 1u);
    EXPECT_EQ(reward(), 0);
    // Shown and received reward now come in one delivery: a reader of the key that takes the
    // first 1 does so between the two events, as a handler after the manager's.
    if (c.takenAfterShown) sdk.rewardedVideoShown.add([&](const std::string&) { w.store().setInt(keys::reward, 0); });
    w.frame();  // the video plays over a suspended game: nothing is heard of it yet
    EXPECT_EQ(reward(), 0);
    EXPECT_EQ(starting(before, request).size(), 1u);
    w.runSeconds(1.1f);  // its end, then shown, received reward and closed in the frame after
    EXPECT_FALSE(sdk.presentation().fullScreen);
    EXPECT_EQ(starting(before, request).size(), 3u);
    // In the reader's case the key goes 0, 1 on shown, 0 by the reader, and must stay 0 on
    // received reward. Storing on both events would leave 1 and pay out the same show twice.
    EXPECT_EQ(reward(), c.leftUnderReward) << "a second 1 from the same show was stored";
}

INSTANTIATE_TEST_SUITE_P(Requesters, RewardedPlays, ::testing::Values(TakenCase{false, 1}, TakenCase{true, 0}));

TEST_F(AdsTest, AVideoCannotBeClosedEarlyAndLeavesTheRewardOnceItEnds) {
    AdManager* m = makeManager();
    runUntilSettled();
    auto before = mark();
    m->showRewardedVideo();
    w.frame();
    // The SDK refuses to close a rewarded video that is still playing, so the player cannot skip
    // to the reward.
    EXPECT_FALSE(sdk.closeFullScreen());
    w.runSeconds(0.5f);
    EXPECT_TRUE(sdk.presentation().fullScreen);
    EXPECT_EQ(reward(), 0);
    // 0.5 + 0.6 = 1.1 seconds, just past the end of the video. The three requests show that shown
    // and received reward were both delivered.
    w.runSeconds(0.6f);
    EXPECT_EQ(reward(), 1);
    EXPECT_EQ(starting(before, "requesting rewarded video with AdUnit: ").size(), 3u);
}

TEST_F(AdsTest, EachNewShowStoresItsOwnOutcome) {
    AdManager* m = makeManager();
    runUntilSettled();
    for (int show = 0; show < 2; ++show) {
        m->showRewardedVideo();
        w.runSeconds(1.1f);  // the video, then its events
        EXPECT_EQ(reward(), 1) << "show " << show;
        // Takes the outcome as a reader would. Without this the second round would find the old 1
        // and pass even if nothing new had been stored.
        w.store().setInt(keys::reward, 0);
        // The next show needs a loaded video, so the request made by this one must have time to be
        // answered.
        w.runSeconds(1.5f);  // closed, and the next video loaded
    }
}

TEST_F(AdsTest, AVideoThatFailsToPlayStoresTwoAndRequestsAgainTwentySecondsLater) {
    AdManager* m = makeManager();
    runUntilSettled();
    // Set once a video has loaded, so that what fails is the playing and not the load.
    script("rewarded", "playfail");
    auto before = mark();
    const std::string request = "requesting rewarded video with AdUnit: " + kRewardedUnit;
    m->showRewardedVideo();
    w.frame();
    EXPECT_EQ(reward(), 2);
    w.runSeconds(19.9f);
    // The one request so far is the one showRewardedVideo made itself. At 19.9 seconds the retry
    // is not yet due; at 20.1, below, it must have been sent.
    EXPECT_EQ(starting(before, request).size(), 1u);
    w.runSeconds(0.2f);
    EXPECT_EQ(starting(before, request).size(), 2u);
}

TEST_F(AdsTest, AShowThatFailsOnOneIdAndPlaysOnTheNextGrantsTheReward) {
    const std::string second = "rewarded-second";
    AdManager* m = makeManager();
    m->_rewardedVideoAdUnits = {" ", second};
    runUntilSettled();
    // Loads now take 5 seconds, while the two plays below need only 1.1 each, so the first id
    // stays without a video until the test ends.
    script("latency", "5");  // nothing reloads during the test
    // Use up the first id's video outside the manager's show.
    ASSERT_TRUE(sdk.showRewardedVideo(kRewardedUnit, ""));
    w.runSeconds(1.1f);
    // Clears whatever the direct show left, so that the 1 checked below can only come from the
    // manager's own show.
    w.store().setInt(keys::reward, 0);

    m->showRewardedVideo();  // the first id fails to play, the second plays
    w.runSeconds(1.1f);
    // The first id's failure counts as outcome 2 and the second id's play as 1. The play must win,
    // whatever the failure stored before it.
    EXPECT_EQ(reward(), 1);
    // The manager's own record of the show's outcome must agree with the key.
    EXPECT_EQ(fieldOf<int>(*m, "storedoutcome"), 1);
}

TEST_F(AdsTest, AFailedVideoLoadRequestsAgainTwentySecondsLater) {
    // Scripted before the manager exists, so its very first load already fails.
    script("rewarded", "nofill");
    AdManager* m = makeManager();
    runUntilReady();
    auto before = mark();
    const std::string request = "requesting rewarded video with AdUnit: " + kRewardedUnit;
    w.runSeconds(3.1f);
    EXPECT_EQ(starting(before, request).size(), 1u);
    // The request goes out 3 seconds after ready and fails about 0.2 later, so the retry is due
    // near 23.2. The checks fall at 23.1, still one request, and at 23.3, two.
    w.runSeconds(20);
    EXPECT_EQ(starting(before, request).size(), 1u);
    w.runSeconds(0.2f);
    EXPECT_EQ(starting(before, request).size(), 2u);
    EXPECT_EQ(reward(), 0) << "a failed load is no outcome";
    (void)m;
}

// ---- retries of failed loads

struct RetryCase {
    const char* name;
    bool autoBanner;
    bool autoNative;
    const char* scriptKey;  // the network's fill key for the format
    const char* request;    // the line prefix of the request that is retried
    // Seconds from the failure to the next request.
    float retry;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name << " (retry after " << c.retry << " s)"; }

class LoadRetries : public AdsTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(LoadRetries, AFailedLoadIsRequestedAgainAfterItsDelay) {
    const RetryCase& c = GetParam();
    AdManager* m = makeManager();
    // Set before the first frame, as are the fill scripts, so that the first automatic request is
    // the one that fails. Interstitials need no flag.
    m->AutoLoadBannerOnStart = c.autoBanner;
    m->AutoLoadNativeOnStart = c.autoNative;
    script(c.scriptKey, "nofill");
    auto before = mark();
    runUntilSettled();  // asked 3 s after ready, failed 0.2 s later
    ASSERT_EQ(starting(before, c.request).size(), 1u);
    // Time is counted from the end of settling, which comes shortly after the failure. With a
    // retry of 10, nothing may be sent by 9.5 seconds, and the second request must be out by 9.9.
    w.runSeconds(c.retry - 0.5f);
    EXPECT_EQ(starting(before, c.request).size(), 1u);
    w.runSeconds(0.4f);
    EXPECT_EQ(starting(before, c.request).size(), 2u);
    // The retry fails in its turn about 0.2 seconds after it is sent, and the full delay runs
    // again from there.
    w.runSeconds(c.retry + 0.2f);
    EXPECT_EQ(starting(before, c.request).size(), 3u) << "retries go on without limit";
    (void)m;
}

// The native case scripts the banner key too, since both formats share it on the network. The
// request prefix and the flags keep the two cases apart.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoadRetries,
    ::testing::Values(RetryCase{"interstitial", false, false, "interstitial",
                                "requesting interstitial with AdUnit: ", 10},
                      RetryCase{"banner", true, false, "banner", "requesting banner with AdUnit: ", 20},
                      RetryCase{"native", false, true, "banner", "requesting native with AdUnit: ", 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, OnlyAFailureOfTheFirstBannerIdBringsARetry) {
    AdManager* m = makeManager();
    m->AutoLoadBannerOnStart = true;
    m->_bannerAdUnits = {" ", "banner-second"};
    script("banner", "nofill");
    auto before = mark();
    runUntilSettled();
    EXPECT_EQ(starting(before, "requesting banner with AdUnit: ").size(), 2u);
    // Both ids failed. If each failure set off its own retry of the whole array, there would be 2
    // + 2 × 2 = 6 requests by now instead of 4.
    w.runSeconds(20);
    // One retry walks both ids; the second id's failure added none of its own.
    EXPECT_EQ(starting(before, "requesting banner with AdUnit: ").size(), 4u);
    (void)m;
}

// ---- native strips

TEST_F(AdsTest, ANativeThatLoadsWhileNoneIsWantedIsHiddenAndStaysWhileOneIs) {
    AdManager* m = makeManager();
    m->AutoLoadNativeOnStart = true;
    // Native strips are listed among the SDK's banners, so they are looked up there by their id.
    auto nativeVisible = [&] {
        for (auto& b : sdk.presentation().banners)
            if (b.id == kNativeUnit) return true;
        return false;
    };
    runUntilReady();
    // Stops between the request at 3 seconds and its answer, so the mark separates the request's
    // line from what the load brings.
    w.runSeconds(3.1f);
    auto before = mark();
    w.runSeconds(0.2f);  // loaded while isshownative is false: hidden again
    EXPECT_EQ(since(before), Lines{"hiding banner with AdUnit: " + kNativeUnit});
    EXPECT_FALSE(nativeVisible());

    m->ShowNative();
    EXPECT_TRUE(fieldOf<bool>(*m, "isshownative"));
    EXPECT_TRUE(nativeVisible());
    before = mark();
    w.runSeconds(0.5f);  // the fresh request loads and stays up
    // Unfiltered and empty: with isshownative set, the load handler does not write its hiding
    // line.
    EXPECT_TRUE(since(before).empty());
    EXPECT_TRUE(nativeVisible());
}

struct HideCase {
    const char* op;
    bool emptyArray;
    // The expected isshownative after the operation. With an empty array it stays true, because
    // the operation gives up before it reaches the flag.
    bool shownAfter;
};

void PrintTo(const HideCase& c, std::ostream* os) { *os << c.op << (c.emptyArray ? " with no ids" : " with ids"); }

class NativeHide : public AdsTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(NativeHide, ClearsTheShownFlagUnlessTheArrayIsEmpty) {
    const HideCase& c = GetParam();
    AdManager* m = makeManager();
    runUntilSettled();
    m->ShowNative();
    ASSERT_TRUE(fieldOf<bool>(*m, "isshownative"));
    // Emptied only after ShowNative, which needs an id to set the flag in the first place.
    if (c.emptyArray) m->_nativeAdUnits.clear();
    ASSERT_TRUE(w.callOperation(*m, c.op));
    EXPECT_EQ(fieldOf<bool>(*m, "isshownative"), c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(Ops, NativeHide,
                         ::testing::Values(HideCase{"HideNative", false, false}, HideCase{"HideNative", true, true},
                                           HideCase{"DestroyNative", false, false},
                                           HideCase{"DestroyNative", true, true}),
                         [](const auto& info) {
                             // Each operation appears twice, so the suffix keeps the names unique,
                             // as in HideNativeEmpty and HideNativeWithIds.
                             return std::string(info.param.op) + (info.param.emptyArray ? "Empty" : "WithIds");
                         });

// ---- before the SDK is ready

TEST_F(AdsTest, BeforeTheSdkIsReadyAShowStopsAtItsFirstSdkCall) {
    AdManager* m = makeManager();
    w.frame();  // started, not ready
    ASSERT_FALSE(sdk.initialised());

    auto before = mark();
    m->showRewardedVideo();
    EXPECT_TRUE(m->stoppedBySdk());
    // The line is written before the SDK is called, so it appears although the call fails; the
    // request that normally follows is never reached.
    EXPECT_EQ(managerLines(since(before)), Lines{"showing rewarded video with AdUnit: " + kRewardedUnit})
        << "no new request";
    EXPECT_EQ(starting(before, "AdSdk: error: ").size(), 1u);

    before = mark();
    m->ShowNative();
    EXPECT_TRUE(m->stoppedBySdk());
    EXPECT_EQ(managerLines(since(before)), Lines{"showing banner with AdUnit: " + kNativeUnit});
    // The flag is set only after the SDK call, so a show that was stopped does not claim that a
    // strip is up.
    EXPECT_FALSE(fieldOf<bool>(*m, "isshownative"));

    // The interstitial's break makes no SDK call: unaffected.
    before = mark();
    m->ShowInterstitial();
    // The answer is about the latest operation: it was true after ShowNative and is false again
    // here.
    EXPECT_FALSE(m->stoppedBySdk());
    EXPECT_EQ(since(before), Lines{"showing interstitial with AdUnit: " + kInterstitialUnit});

    runUntilReady();
    // Long enough for the first requests at 3 seconds and their loads, so a late event would have
    // had its chance to write the key. The key must be absent, not merely 0.
    w.runSeconds(5);
    EXPECT_FALSE(w.store().has(keys::reward)) << "no outcome for a show that never happened";
}
