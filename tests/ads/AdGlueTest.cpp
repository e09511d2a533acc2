// The small components beside the ad manager: the native strip that follows its panel, the
// forwarding component and its start-up requests, the delayed load of the battle scene, and
// the orientation variants of a panel.
#include "AdsFixture.h"

#include "ads/GotoSampleScene.h"
#include "ads/MopubNativeBannerEnableDisable.h"
#include "ads/OrientationChecker.h"
#include "ads/TW_AdsManager.h"
#include "platform/core/Screen.h"
#include "support/LogLines.h"

using namespace ts;
using ads_test::AdsTest;
using ads_test::fieldOf;
using ads_test::kBannerUnit;
using ads_test::kInterstitialUnit;
using ads_test::kNativeUnit;
using ads_test::kRewardedUnit;
using ads_test::Lines;
using ts::test::engineErrors;

// ---- native strip glue

TEST_F(AdsTest, APanelWithTheNativeGlueShowsAndHidesTheNativeStrip) {
    AdManager* m = makeManager();
    runUntilSettled();
    GameObject* panel = w.createObject("Panel");
    // Inactive while the glue is added, so that the setActive(true) after the mark is what enables
    // it.
    panel->setActive(false);
    panel->addComponent<MopubNativeBannerEnableDisable>();

    auto before = mark();
    panel->setActive(true);
    EXPECT_TRUE(fieldOf<bool>(*m, "isshownative"));
    // Filtered by prefix, so other lines logged by showing do not matter here.
    EXPECT_EQ(starting(before, "showing banner with AdUnit: "), Lines{"showing banner with AdUnit: " + kNativeUnit});
    // Lets lines that follow the show arrive before the new mark, because the hide below is
    // compared with everything logged since then.
    w.runSeconds(0.5f);
    before = mark();
    panel->setActive(false);
    EXPECT_FALSE(fieldOf<bool>(*m, "isshownative"));
    EXPECT_EQ(since(before), Lines{"hiding banner with AdUnit: " + kNativeUnit});
}

TEST_F(AdsTest, TheGlueWithoutAManagerLogsAnEngineErrorAndDoesNothingElse) {
    GameObject* panel = w.createObject("Panel");
    panel->setActive(false);
    panel->addComponent<MopubNativeBannerEnableDisable>();
    auto before = mark();
    panel->setActive(true);
    panel->setActive(false);
    // One error for enabling and one for disabling. The next check counts all lines since the
    // mark, so it fails if either step logs anything more.
    EXPECT_EQ(engineErrors(w.log()).size(), 2u);
    EXPECT_EQ(since(before).size(), 2u);
}

// ---- the forwarding component

TEST_F(AdsTest, TheForwarderForcesGdprAndRequestsBannerInterstitialAndVideoWhenItStarts) {
    makeManager();
    // The SDK has to be ready before the forwarder starts; otherwise its first request is refused,
    // as the next test shows.
    runUntilReady();
    auto before = mark();
    w.add<TW_AdsManager>("Ads");
    w.frame();
    EXPECT_EQ(sdk.gdprApplies(), std::optional<bool>(true));
    // The comparison covers the order too: banner, then interstitial, then rewarded video.
    EXPECT_EQ(starting(before, "requesting "), (Lines{"requesting banner with AdUnit: " + kBannerUnit,
                                                      "requesting interstitial with AdUnit: " + kInterstitialUnit,
                                                      "requesting rewarded video with AdUnit: " + kRewardedUnit}));
}

TEST_F(AdsTest, TheForwardersStartGoesNoFurtherThanARefusedRequest) {
    makeManager();
    w.add<TW_AdsManager>("Ads");
    auto before = mark();
    w.frame();  // both start; the SDK is not ready yet
    EXPECT_EQ(sdk.gdprApplies(), std::optional<bool>(true));
    // The refused banner request ends the start-up, so the interstitial and rewarded requests
    // never appear. GDPR is forced before that point and therefore still applies.
    EXPECT_EQ(starting(before, "requesting "), Lines{"requesting banner with AdUnit: " + kBannerUnit});
    EXPECT_EQ(starting(before, "AdSdk: error: ").size(), 1u);
    // The refusal shows up as one error line of the SDK and must not count as an engine error as
    // well.
    EXPECT_EQ(engineErrors(w.log()), Lines{});
}

struct ForwardCase {
    const char* op;
    std::string firstLine;  // the manager's first line for it
};

// GoogleTest finds this overload by argument-dependent lookup and prints the operation's name for
// a failing case instead of the raw bytes of the struct.
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.op; }

class Forwarding : public AdsTest, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(Forwarding, EachOperationPassesStraightToTheManager) {
    const ForwardCase& c = GetParam();
    makeManager();
    runUntilSettled();
    auto* ads = w.add<TW_AdsManager>("Ads");
    w.runSeconds(1);  // its own start-up requests answered
    auto before = mark();
    // Called by name, so the case covers the operation's registration as well as its forwarding.
    ASSERT_TRUE(w.callOperation(*ads, c.op));
    // No frame runs in between, so the manager has to log its line during the call itself.
    Lines lines = since(before);
    // An assertion rather than an expectation: lines[0] must not be read from an empty list.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstLine);
}

// Destroying, showing and hiding the native strip use the banner's wording, so only the ad unit
// tells ShowNative from ShowBanner. The operation name also becomes the test's suffix, so it has
// to be unique and made of characters GoogleTest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    Operations, Forwarding,
    ::testing::Values(ForwardCase{"RequestBanner", "requesting banner with AdUnit: " + kBannerUnit},
                      ForwardCase{"DestroyBanner", "destroying banner with AdUnit: " + kBannerUnit},
                      ForwardCase{"ShowBanner", "showing banner with AdUnit: " + kBannerUnit},
                      ForwardCase{"HideBanner", "hiding banner with AdUnit: " + kBannerUnit},
                      ForwardCase{"RequestNative", "requesting native with AdUnit: " + kNativeUnit},
                      ForwardCase{"DestroyNative", "destroying banner with AdUnit: " + kNativeUnit},
                      ForwardCase{"ShowNative", "showing banner with AdUnit: " + kNativeUnit},
                      ForwardCase{"HideNative", "hiding banner with AdUnit: " + kNativeUnit},
                      ForwardCase{"RequestInterstitial", "requesting interstitial with AdUnit: " + kInterstitialUnit},
                      ForwardCase{"ShowInterstitial", "showing interstitial with AdUnit: " + kInterstitialUnit},
                      ForwardCase{"RequestRewarded", "requesting rewarded video with AdUnit: " + kRewardedUnit},
                      ForwardCase{"ShowRewardedVideo", "showing rewarded video with AdUnit: " + kRewardedUnit}),
    [](const auto& info) { return std::string(info.param.op); });

TEST_F(AdsTest, TheForwarderPassesConsentOnAndForcesGdpr) {
    makeManager();
    runUntilReady();
    GameObject* o = w.createObject("Ads");
    o->setActive(false);  // no start-up requests: only the operations under test
    auto* ads = o->addComponent<TW_AdsManager>();
    // Shows that the manager alone leaves the GDPR setting open, so the value checked next comes
    // from ForceGDPR.
    ASSERT_EQ(sdk.gdprApplies(), std::nullopt);
    ads->ForceGDPR();
    EXPECT_EQ(sdk.gdprApplies(), std::optional<bool>(true));
    ads->LoadConsent();
    // Gives the load time to finish; the dialog that ShowConsent then presents is the evidence
    // that LoadConsent reached the manager.
    w.runSeconds(0.3f);
    AdManager::_Instance->ShowConsent();
    EXPECT_TRUE(sdk.presentation().consentDialog) << "LoadConsent did not fetch the dialog";
    ads->RevokeConsent();
    EXPECT_EQ(sdk.consentStatus(), 1);
    EXPECT_FALSE(sdk.presentation().consentDialog);
}

TEST_F(AdsTest, TheForwarderWithoutAManagerLogsAnEngineError) {
    GameObject* o = w.createObject("Ads");
    // Kept inactive so that the start-up requests cannot add errors of their own to the one
    // counted below.
    o->setActive(false);
    auto* ads = o->addComponent<TW_AdsManager>();
    // The call still returns true without a manager; the failure is seen only in the log.
    ASSERT_TRUE(w.callOperation(*ads, "ShowInterstitial"));
    EXPECT_EQ(engineErrors(w.log()).size(), 1u);
}

// ---- the delayed load of the battle scene

TEST_F(AdsTest, GotoSampleSceneLoadsSceneOneThreeSecondsAfterItStarts) {
    std::vector<std::string> loaded;
    w.setBuildList({{"Menu", ""}, {"Battlefield", ""}});
    // Stands in for real loading and just records the name. The list is captured by reference, so
    // it has to outlive the frames run below.
    w.setSceneLoader([&](World&, const SceneEntry& e) { loaded.push_back(e.name); });
    w.add<GotoSampleScene>("Goto");
    // The two runs bracket the delay: 2.9 s is short of three seconds, and 2.9 + 0.2 = 3.1 s is
    // past it.
    w.runSeconds(2.9f);
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(w.loadPending());
    w.runSeconds(0.2f);
    EXPECT_EQ(loaded, std::vector<std::string>{"Battlefield"});
    EXPECT_EQ(w.sceneIndex(), 1);
}

TEST_F(AdsTest, GotoSampleSceneWaitsInGameTime) {
    w.setBuildList({{"Menu", ""}, {"Battlefield", ""}});
    w.setSceneLoader([](World&, const SceneEntry&) {});
    w.add<GotoSampleScene>("Goto");
    // Stopped before the first frame, so no part of the wait can elapse yet.
    w.time().timeScale = 0;
    w.runSeconds(5);
    // The index is still -1, as no scene has been loaded, although the five seconds run are longer
    // than the delay.
    EXPECT_EQ(w.sceneIndex(), -1);
    w.time().timeScale = 1;
    w.runSeconds(3.1f);
    EXPECT_EQ(w.sceneIndex(), 1);
}

// ---- orientation variants

struct OrientationCase {
    const char* name;
    bool childrenStartActive;
    ScreenOrientation onEnable;
    ScreenOrientation onDisable;
    bool enabled0, enabled1;    // children's own active flags after enabling
    bool disabled0, disabled1;  // and after disabling
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class Orientation : public AdsTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(Orientation, ShowsTheVariantOfTheOrientationAtEachMoment) {
    const OrientationCase& c = GetParam();
    Screen& screen = w.service<Screen>();
    GameObject* panel = w.createObject("Panel");
    GameObject* portrait = w.createObject("Portrait", panel);
    GameObject* landscape = w.createObject("Landscape", panel);
    // Both flags are set before the checker exists, so the case decides what it finds when it is
    // enabled.
    portrait->setActive(c.childrenStartActive);
    landscape->setActive(c.childrenStartActive);

    // Has to come before the checker is added: the panel is active, so adding it enables it at
    // once, and the flags are checked without running a frame.
    screen.setOrientation(c.onEnable);
    auto* checker = panel->addComponent<OrientationChecker>();
    EXPECT_EQ(portrait->activeSelf(), c.enabled0);
    EXPECT_EQ(landscape->activeSelf(), c.enabled1);
    screen.setOrientation(c.onDisable);
    // Switches off the component and not the panel; the children's own flags then change only
    // through the checker.
    checker->setEnabled(false);
    EXPECT_EQ(portrait->activeSelf(), c.disabled0);
    EXPECT_EQ(landscape->activeSelf(), c.disabled1);
}

// Enabling shows the variant of the current orientation and leaves the other alone; disabling
// hides the variant of the orientation at that moment. In TurnedToPortrait, enabling in landscape
// gives false, true; disabling in portrait hides the portrait child, which is already hidden, so
// the landscape one stays shown. With both shown at the start, the same turn gives true, true and
// then false, true.
INSTANTIATE_TEST_SUITE_P(
    Turns, Orientation,
    ::testing::Values(OrientationCase{"Landscape", false, ScreenOrientation::LandscapeLeft,
                                      ScreenOrientation::LandscapeLeft, false, true, false, false},
                      OrientationCase{"Portrait", false, ScreenOrientation::Portrait, ScreenOrientation::Portrait, true,
                                      false, false, false},
                      OrientationCase{"UpsideDownAndRight", false, ScreenOrientation::PortraitUpsideDown,
                                      ScreenOrientation::LandscapeRight, true, false, true, false},
                      OrientationCase{"TurnedToPortrait", false, ScreenOrientation::LandscapeLeft,
                                      ScreenOrientation::Portrait, false, true, false, true},
                      OrientationCase{"TurnedToPortraitBothShown", true, ScreenOrientation::LandscapeLeft,
                                      ScreenOrientation::Portrait, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, OrientationFollowsTheScreensShape) {
    Screen& screen = w.service<Screen>();
    GameObject* panel = w.createObject("Panel");
    GameObject* portrait = w.createObject("Portrait", panel);
    GameObject* landscape = w.createObject("Landscape", panel);
    portrait->setActive(false);
    landscape->setActive(false);
    panel->setActive(false);
    panel->addComponent<OrientationChecker>();
    panel->setActive(true);  // headless: a landscape screen
    EXPECT_FALSE(portrait->activeSelf());
    EXPECT_TRUE(landscape->activeSelf());
    // Done before the screen changes shape, so the landscape variant is hidden while landscape is
    // still the current orientation.
    panel->setActive(false);
    // No orientation is set here: 720 by 1280 is taller than wide, and that alone has to select
    // the portrait variant.
    screen.width = 720;
    screen.height = 1280;
    panel->setActive(true);
    EXPECT_TRUE(portrait->activeSelf());
}
