// How events reach the game: only in the events phase between frames, on real time (a
// paused game still gets them), ties in the order raised, to the handlers present at that
// moment; and the same script always gives the same run.
#include "AdSdkFixture.h"

using namespace ts;
using ts::test::AdEventLog;
using ts::test::AdSdkTest;
using ts::test::TestWorld;

using Texts = std::vector<std::string>;

namespace {

// Remembers which phase the frame is in; created before the SDK, so it sees each phase first.
class PhaseProbe : public Service {
public:
    explicit PhaseProbe(World&) {}
    void phase(Phase p) override { current = p; }
    std::optional<Phase> current;
};

// Asks for a rewarded video from its update, as the game's components do.
class AdRequester : public Component {
    TS_COMPONENT(AdRequester)
    void update() override {
        if (!armed) return;
        armed = false;
        requestedIn = world().time().frameCount;
        world().service<AdSdk>().requestRewardedVideo("video1", {}, "", "", 0, 0, "");
    }
    bool armed = false;
    std::int64_t requestedIn = -1;
};
TS_REGISTER(AdRequester, Component) {}

}  // namespace

TEST(AdSdkDelivery, EventsArriveOnlyInTheEventsPhaseOfALaterFrame) {
    TestWorld w;
    auto& probe = w.service<PhaseProbe>();
    auto& sdk = w.service<AdSdk>();
    std::vector<std::optional<Phase>> seenIn;
    std::vector<std::int64_t> frames;
    auto seen = [&](const std::string&) {
        seenIn.push_back(probe.current);
        frames.push_back(w.time().frameCount);
    };
    sdk.sdkInitialized.add(seen);
    sdk.rewardedVideoLoaded.add(seen);
    sdk.rewardedVideoShown.add(seen);
    sdk.rewardedVideoClosed.add(seen);

    ASSERT_EQ(sdk.script("latency", "0"), "");
    ASSERT_EQ(sdk.script("video-length", "0"), "");
    sdk.start("app");
    w.runSeconds(0.5f);
    ASSERT_TRUE(sdk.registerUnits({"video1"}, AdFormat::RewardedVideo));
    auto* requester = w.add<AdRequester>("requester");
    requester->armed = true;
    w.runFrames(3);
    sdk.showRewardedVideo("video1", "");
    w.runFrames(2);

    ASSERT_EQ(seenIn.size(), 4u);
    for (auto& p : seenIn) EXPECT_EQ(p, Phase::Events);
    // A request with no latency made during a frame's update is answered in the next frame.
    EXPECT_EQ(frames[1], requester->requestedIn + 1);
}

TEST_F(AdSdkTest, PausedGameStillGetsEventsOnRealTime) {
    w.time().timeScale = 0;
    ASSERT_TRUE(sdk.start("app"));
    w.runSeconds(0.5f);
    ASSERT_TRUE(sdk.initialised());
    sdk.registerUnits({"video1"}, AdFormat::RewardedVideo);
    requestVideo("video1");
    w.runSeconds(0.2f);
    sdk.showRewardedVideo("video1", "");
    w.runSeconds(1);
    w.frame();  // the first frame after the video
    EXPECT_EQ(events.texts(), (Texts{"sdkInitialized app", "rewardedVideoLoaded video1", "rewardedVideoShown video1",
                                     "rewardedVideoReceivedReward video1 reward 1", "rewardedVideoClosed video1"}));
    EXPECT_EQ(w.time().time, 0.0);
}

TEST_F(AdSdkTest, EventsDueTogetherArriveInTheOrderRaised) {
    ready();
    ASSERT_TRUE(sdk.registerUnits({"inter2"}, AdFormat::Interstitial));
    script("latency", "0.5");
    sdk.requestInterstitial("inter1", "", "");
    sdk.requestBanner("banner1", 0, 2, "", "");
    requestVideo("video1");
    sdk.requestBanner("native1", 0, 4, "", "");
    // Asked later with a shorter wait: due first, so it comes first.
    script("latency", "0.1");
    sdk.requestInterstitial("inter2", "", "");
    w.runSeconds(1);
    EXPECT_EQ(events.texts(), (Texts{"interstitialLoaded inter2", "interstitialLoaded inter1", "adLoaded banner1 50",
                                     "rewardedVideoLoaded video1", "adLoaded native1 60"}));
    EXPECT_EQ(events.entries[0].frame + 24, events.entries[1].frame);
    EXPECT_EQ(events.entries[1].frame, events.entries[4].frame);
}

TEST_F(AdSdkTest, RemovedHandlersGetNothing) {
    Texts got;
    int a = sdk.interstitialLoaded.add([&](const std::string& id) { got.push_back("a " + id); });
    int b = sdk.interstitialLoaded.add([&](const std::string& id) { got.push_back("b " + id); });
    EXPECT_NE(a, b);
    ready();
    // A unit holding a loaded advert ignores further loads, so each load here is a unit of its own.
    ASSERT_TRUE(sdk.registerUnits({"inter2", "inter3"}, AdFormat::Interstitial));
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    EXPECT_EQ(got, (Texts{"a inter1", "b inter1"}));

    EXPECT_TRUE(sdk.interstitialLoaded.remove(a));
    EXPECT_FALSE(sdk.interstitialLoaded.remove(a));
    got.clear();
    sdk.requestInterstitial("inter2", "", "");
    w.runSeconds(0.2f);
    EXPECT_EQ(got, Texts{"b inter2"});

    // Removed while the event is being delivered: a later handler of that same event is skipped.
    int c = 0;
    sdk.interstitialLoaded.remove(b);
    sdk.interstitialLoaded.add([&](const std::string&) { sdk.interstitialLoaded.remove(c); });
    c = sdk.interstitialLoaded.add([&](const std::string& id) { got.push_back("c " + id); });
    got.clear();
    sdk.requestInterstitial("inter3", "", "");
    w.runSeconds(0.2f);
    EXPECT_TRUE(got.empty());
}

TEST_F(AdSdkTest, HandlerOfADestroyedOwnerIsSkipped) {
    auto* owner = w.add<AdRequester>("listener");
    int calls = 0;
    sdk.sdkInitialized.add([&](const std::string&) { ++calls; }, owner);
    w.destroy(&owner->gameObject());
    w.runFrames(1);
    sdk.start("app");
    w.runSeconds(0.5f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(events.texts(), Texts{"sdkInitialized app"});
}

TEST_F(AdSdkTest, FailingHandlerIsLoggedAndTheOthersStillRun) {
    auto* owner = w.add<AdRequester>("listener");
    std::string step;
    sdk.sdkInitialized.add(
        [&](const std::string&) {
            step = w.currentStep();
            throwEngineError("the panel is missing");
        },
        owner);
    int later = 0;
    sdk.sdkInitialized.add([&](const std::string&) { ++later; });
    sdk.start("app");
    w.runSeconds(0.5f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(step, "ad event sdkInitialized");
    EXPECT_TRUE(w.logged("Engine error: " + owner->describePath() + " ad event sdkInitialized: the panel is missing"));
}

namespace {

// One scripted session from a fresh world: the event log with frames, as text.
Texts scriptedRun() {
    TestWorld w;
    w.random().setSeed(7);
    auto& sdk = w.service<AdSdk>();
    AdEventLog log;
    log.attach(w, sdk);
    EXPECT_EQ(sdk.scriptFromArgs({"init-delay=0.3", "latency=0.15", "banner=nofill", "video-length=0.4"}), "");
    sdk.start("app");
    w.runSeconds(0.5f);
    sdk.registerUnits({"banner1"}, AdFormat::Banner);
    sdk.registerUnits({"inter1"}, AdFormat::Interstitial);
    sdk.registerUnits({"video1"}, AdFormat::RewardedVideo);
    for (int round = 0; round < 3; ++round) {
        sdk.requestBanner("banner1", round, round, "", "");
        sdk.requestInterstitial("inter1", "", "");
        sdk.requestRewardedVideo("video1", {}, "", "", 0, 0, "");
        w.runFrames(7 + round);
        sdk.showInterstitial("inter1");
        w.runFrames(40);
        sdk.showRewardedVideo("video1", "");
        w.runFrames(5);
        sdk.script("rewarded", round == 0 ? "playfail" : "fill");
    }
    w.runSeconds(2);
    Texts out;
    for (auto& e : log.entries) out.push_back(std::to_string(e.frame) + " " + e.text);
    return out;
}

}  // namespace

TEST(AdSdkDeterminism, TwoRunsWithTheSameScriptGiveTheSameEventLog) {
    Texts first = scriptedRun();
    Texts second = scriptedRun();
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(first, second);
}
