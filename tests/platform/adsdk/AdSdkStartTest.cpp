// Start-up of the ad network and the rules every per-unit operation keeps: an error and a
// failed call before start-up has finished, a warning and nothing done for an id that is not
// registered for the operation's format.
#include "AdSdkFixture.h"

#include <functional>
#include <map>

using namespace ts;
using ts::test::AdSdkTest;

// Follows the SDK from a refused start, through the delayed initialised event, to the per-unit
// operations. Each step is judged by its return value, by the lines it adds to the world's log and
// by the recorded events. The initialised event arrives while frames run and not inside start(),
// so tests advance the world before looking at `events`. The table from unitOps() puts the banner,
// interstitial and rewarded video calls through the same checks, first before start-up has
// finished and then with ids that do not fit the format.
TEST_F(AdSdkTest, StartWithEmptyIdIsRefused) {
    EXPECT_FALSE(sdk.start(""));
    EXPECT_TRUE(w.logged("AdSdk: error: start(): the ad unit id is empty, start-up refused"));
    EXPECT_FALSE(sdk.started());
    w.runSeconds(2);
    EXPECT_TRUE(events.entries.empty());
    EXPECT_FALSE(sdk.initialised());

    // A refused start leaves the way open for a proper one.
    EXPECT_TRUE(sdk.start("app"));
    w.runSeconds(0.5f);
    EXPECT_EQ(events.texts(), std::vector<std::string>{"sdkInitialized app"});
}

struct InitCase {
    const char* delay;
    std::int64_t frame;  // at 1/60 s a frame, started before the first frame
};

// GoogleTest picks this up by argument-dependent lookup to name a failing case; without it the
// struct would be shown as raw bytes.
void PrintTo(const InitCase& c, std::ostream* os) { *os << "delay " << c.delay << " (frame " << c.frame << ")"; }

class InitDelayTest : public AdSdkTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitDelayTest, InitialisedEventArrivesAfterInitDelay) {
    // "default" is a marker of this test and is not passed on: the script is left alone, so the
    // SDK's built-in delay applies. Its event on frame 30 makes that delay half a second.
    if (std::string(GetParam().delay) != "default") script("init-delay", GetParam().delay);
    ASSERT_TRUE(sdk.start("app"));
    // Stops one frame short, so the checks pin the exact frame. A delay of 2 s is 2 * 60 = 120
    // frames: nothing after 119, the event on the next. With "0" no frame runs here, which shows
    // that even a zero delay waits for the first frame.
    w.runFrames(static_cast<int>(GetParam().frame) - 1);
    EXPECT_FALSE(sdk.initialised());
    EXPECT_TRUE(events.entries.empty());
    w.runFrames(1);
    EXPECT_TRUE(sdk.initialised());
    EXPECT_EQ(events.frameOf("sdkInitialized app"), GetParam().frame);
    w.runSeconds(3);
    EXPECT_EQ(events.entries.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Delays, InitDelayTest,
                         ::testing::Values(InitCase{"default", 30}, InitCase{"2", 120}, InitCase{"0", 1}));

TEST_F(AdSdkTest, SecondStartWarnsAndRaisesNoSecondEvent) {
    ASSERT_TRUE(sdk.start("app"));
    // The second call still returns true, but its id is dropped: the single event below carries
    // "app".
    EXPECT_TRUE(sdk.start("other"));
    EXPECT_TRUE(w.logged("AdSdk: warning: start(other): the SDK is already started"));
    w.runSeconds(2);
    EXPECT_EQ(events.texts(), std::vector<std::string>{"sdkInitialized app"});
}

// Every per-unit operation, with the name its log lines use.
struct UnitOp {
    const char* name;
    const char* id;
    // Takes the id as an argument, so a test can pass `id` above or a wrong one to the same
    // operation.
    std::function<bool(AdSdk&, const std::string&)> call;
};

const std::vector<UnitOp>& unitOps() {
    static const std::vector<UnitOp> ops = {
        {"requestBanner", "banner1", [](AdSdk& s, const std::string& id) { return s.requestBanner(id, 1, 3, "", ""); }},
        {"showBanner", "banner1", [](AdSdk& s, const std::string& id) { return s.showBanner(id, true); }},
        {"destroyBanner", "banner1", [](AdSdk& s, const std::string& id) { return s.destroyBanner(id); }},
        {"requestInterstitial", "inter1",
         [](AdSdk& s, const std::string& id) { return s.requestInterstitial(id, "", ""); }},
        {"showInterstitial", "inter1", [](AdSdk& s, const std::string& id) { return s.showInterstitial(id); }},
        {"requestRewardedVideo", "video1",
         [](AdSdk& s, const std::string& id) { return s.requestRewardedVideo(id, {}, "", "", 1, 2, "c"); }},
        {"showRewardedVideo", "video1", [](AdSdk& s, const std::string& id) { return s.showRewardedVideo(id, ""); }},
    };
    return ops;
}

TEST_F(AdSdkTest, PerUnitCallBeforeStartUpFinishedFailsAndLogs) {
    // Not started at all, then started but the initialised event not yet delivered.
    for (bool startFirst : {false, true}) {
        // The SDK stays started after this pass. No frame runs inside the loop, so the initialised
        // event cannot arrive and both passes must log the same error.
        if (startFirst) {
            ASSERT_TRUE(sdk.start("app"));
        }
        for (auto& op : unitOps()) {
            SCOPED_TRACE(std::string(op.name) + (startFirst ? " while starting" : " before start"));
            // Only lines written after this mark are compared, which keeps those of start() and of
            // earlier operations out.
            std::size_t mark = w.log().size();
            EXPECT_FALSE(op.call(sdk, op.id));
            EXPECT_EQ(logSince(mark), std::vector<std::string>{std::string("AdSdk: error: ") + op.name + "(" + op.id +
                                                               "): the SDK has not finished starting"});
        }
    }
    std::size_t mark = w.log().size();
    EXPECT_FALSE(sdk.registerUnits({"banner1"}, AdFormat::Banner));
    EXPECT_EQ(logSince(mark),
              std::vector<std::string>{"AdSdk: error: registerUnits(banner): the SDK has not finished starting"});

    // None of the failed calls left anything behind: only the start-up event comes.
    w.runSeconds(3);
    EXPECT_EQ(events.texts(), std::vector<std::string>{"sdkInitialized app"});
    // Had the early requestRewardedVideo been remembered, a video could be ready by now. The show
    // call is accepted and returns true, and the lack of a video is reported by an event a frame
    // later.
    ASSERT_TRUE(sdk.registerUnits({"video1"}, AdFormat::RewardedVideo));
    w.runSeconds(0.5f);
    EXPECT_TRUE(sdk.showRewardedVideo("video1", ""));
    w.runFrames(1);
    EXPECT_EQ(events.texts().back(), "rewardedVideoFailedToPlay video1 no video loaded");
}

TEST_F(AdSdkTest, IdNotRegisteredForTheFormatWarnsAndDoesNothing) {
    ready();
    // Keyed by the names in unitOps(). at() throws on a missing key, so an operation added there
    // needs an entry here too.
    const std::map<std::string, std::string> formatOf = {{"requestBanner", "banner"},
                                                         {"showBanner", "banner"},
                                                         {"destroyBanner", "banner"},
                                                         {"requestInterstitial", "interstitial"},
                                                         {"showInterstitial", "interstitial"},
                                                         {"requestRewardedVideo", "rewarded video"},
                                                         {"showRewardedVideo", "rewarded video"}};
    // The second id must belong to another format than the operation's own: showRewardedVideo,
    // whose id is "video1", gets "inter1", and the others get "video1". Comparing with a
    // std::string compares the text and not the pointers.
    for (auto& op : unitOps()) {
        // An id never registered, and one registered for another format.
        for (std::string id : {"nobody", op.id == std::string("video1") ? "inter1" : "video1"}) {
            SCOPED_TRACE(std::string(op.name) + " " + id);
            std::size_t mark = w.log().size();
            // Unlike a call before start-up, this one counts as successful; the warning is the
            // only trace.
            EXPECT_TRUE(op.call(sdk, id));
            EXPECT_EQ(logSince(mark),
                      std::vector<std::string>{"AdSdk: warning: " + std::string(op.name) + "(" + id +
                                               "): not registered as a " + formatOf.at(op.name) + " unit"});
        }
    }
    w.runSeconds(3);
    EXPECT_TRUE(events.entries.empty());
    EXPECT_TRUE(sdk.presentation().banners.empty());
    EXPECT_FALSE(sdk.presentation().fullScreen);
}

TEST_F(AdSdkTest, OneIdCanServeSeveralFormats) {
    ready();
    // Registering adds a format to the id and does not replace the earlier one, as the
    // interstitial request below still loads.
    ASSERT_TRUE(sdk.registerUnits({"inter1"}, AdFormat::Banner));
    std::size_t mark = w.log().size();
    sdk.requestBanner("inter1", 0, 0, "", "");
    sdk.requestInterstitial("inter1", "", "");
    w.runSeconds(0.2f);
    EXPECT_TRUE(logSince(mark).empty());
    EXPECT_EQ(events.texts(), (std::vector<std::string>{"adLoaded inter1 50", "interstitialLoaded inter1"}));
}

TEST_F(AdSdkTest, RegisteringAnEmptyIdIsSkippedWithAWarning) {
    ready();
    std::size_t mark = w.log().size();
    EXPECT_TRUE(sdk.registerUnits({"", "banner2"}, AdFormat::Banner));
    EXPECT_EQ(logSince(mark),
              std::vector<std::string>{"AdSdk: warning: registerUnits(banner): an empty ad unit id is skipped"});
    mark = w.log().size();
    // "banner2" stood after the empty id in the list, so a silent request shows that the skip did
    // not end the registration.
    sdk.requestBanner("banner2", 0, 0, "", "");
    EXPECT_TRUE(logSince(mark).empty());
}
