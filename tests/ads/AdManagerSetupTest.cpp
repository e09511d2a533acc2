// The ad manager's set-up: one instance that survives scene loads (a second one removes
// itself and never hears the SDK), the handlers following enable and disable, start-up with
// the Android set and TestAds, the SDK-ready steps and the first requests 3 seconds later,
// the built-in ids, the default placement codes, and consent.
#include "AdsFixture.h"

#include <cctype>
#include <set>

using namespace ts;
using ads_test::AdsTest;
using ads_test::fieldOf;
using ads_test::Lines;

namespace {

// Handlers on the ten events the manager listens to, in the order it connects them.
std::vector<std::size_t> managerHandlerCounts(AdSdk& sdk) {
    // Returned as a list so that one comparison covers all the events and a failure shows by its
    // position which one differs.
    return {sdk.sdkInitialized.handlerCount(),
            sdk.adLoaded.handlerCount(),
            sdk.adFailed.handlerCount(),
            sdk.rewardedVideoShown.handlerCount(),
            sdk.rewardedVideoReceivedReward.handlerCount(),
            sdk.interstitialLoaded.handlerCount(),
            sdk.interstitialFailed.handlerCount(),
            sdk.rewardedVideoFailed.handlerCount(),
            sdk.rewardedVideoFailedToPlay.handlerCount(),
            sdk.rewardedVideoClosed.handlerCount()};
}

// The length must match the number of events listed above; adding an event there means changing
// both constants.
const std::vector<std::size_t> kOneEach(10, 1);
const std::vector<std::size_t> kNone(10, 0);

}  // namespace

TEST_F(AdsTest, LoadingTheFirstSceneAgainLeavesTheFirstManagerAlone) {
    // Held as Ref and not as raw pointers, because a Ref tests false once its object is destroyed,
    // which is how the duplicate's end is seen below.
    std::vector<Ref<AdManager>> made;
    w.setBuildList({{"Menu", ""}});
    // Runs on every load of the scene, so the second load makes a second manager just as a scene
    // containing one would.
    w.setSceneLoader([&](World&, const SceneEntry&) {
        made.emplace_back(makeManager());
        w.createObject("Canvas");
    });
    w.loadSceneNow(0);
    runUntilSettled();
    ASSERT_EQ(made.size(), 1u);
    Ref<AdManager> first = made[0];
    EXPECT_TRUE(first->intestetialloaded);

    w.loadSceneNow(0);
    ASSERT_EQ(made.size(), 2u);
    // Checked before any frame has run: the duplicate must not connect even for the short time it
    // exists, or it would react to SDK events beside the first.
    EXPECT_EQ(managerHandlerCounts(sdk), kOneEach) << "the duplicate connected to the SDK";
    w.frame();
    EXPECT_FALSE(made[1]) << "the duplicate outlived its first frame";
    ASSERT_TRUE(first) << "the first manager did not survive the load";
    EXPECT_EQ(AdManager::_Instance.get(), first.get());
    int managerObjects = 0;
    // The comparison adds 1 for each root object of that name and 0 for the others.
    for (auto& r : w.roots()) managerObjects += r->name == "AdManager";
    EXPECT_EQ(managerObjects, 1) << "the duplicate's object (with its children) should be gone";

    // The SDK's events still reach the first: a failed interstitial load clears its flag and
    // brings exactly one retry 10 seconds later. (The loaded one is used up first: the network
    // ignores a load for a unit that holds an advert.)
    ASSERT_TRUE(sdk.showInterstitial(ads_test::kInterstitialUnit));
    // The advert plays for about a second and the manager hears nothing until it closes, so the
    // test waits for the end before it scripts the failure.
    w.runSeconds(1.1f);
    script("interstitial", "nofill");
    first->RequestInterstitial();
    w.runSeconds(0.3f);
    EXPECT_FALSE(first->intestetialloaded);
    // Marked after the failure, so the request just made by hand is not counted. A handler
    // connected twice would bring two retries here.
    auto m = mark();
    w.runSeconds(10);
    EXPECT_EQ(starting(m, "requesting interstitial with AdUnit: ").size(), 1u);
    // Searches the whole log, both scene loads included, for the SDK's complaint about a repeated
    // start.
    EXPECT_EQ(std::count_if(w.log().lines().begin(), w.log().lines().end(),
                            [](const std::string& l) { return l.rfind("AdSdk: warning: start(", 0) == 0; }),
              0)
        << "the SDK was started twice";
}

TEST_F(AdsTest, HandlersAreConnectedWhileEnabledOnly) {
    AdManager* m = makeManager();
    // The handlers are there as soon as the component is made, before its first frame.
    EXPECT_EQ(managerHandlerCounts(sdk), kOneEach);
    runUntilSettled();
    ASSERT_TRUE(sdk.showInterstitial(ads_test::kInterstitialUnit));  // used up, so that the next load is answered
    w.runSeconds(1.1f);
    m->setEnabled(false);
    EXPECT_EQ(managerHandlerCounts(sdk), kNone);
    // Cleared by hand so that hearing the load would be visible as a change to true.
    m->intestetialloaded = false;
    m->RequestInterstitial();
    w.runSeconds(0.5f);
    EXPECT_FALSE(m->intestetialloaded) << "a disabled manager heard the interstitial load";
    // The show succeeds, which proves that the advert did load and only the manager missed it. It
    // also uses the advert up, so the request after enabling gets an answer.
    ASSERT_TRUE(sdk.showInterstitial(ads_test::kInterstitialUnit));
    w.runSeconds(1.1f);
    m->setEnabled(true);
    // One handler each, not two: enabling again must not add to connections left from before.
    EXPECT_EQ(managerHandlerCounts(sdk), kOneEach);
    m->RequestInterstitial();
    w.runSeconds(0.5f);
    EXPECT_TRUE(m->intestetialloaded);
}

// The flag, and the id expected in element 0 of each active array after start-up.
struct TestAdsCase {
    bool testAds;
    const char* banner;
    const char* native;
    const char* interstitial;
    const char* rewarded;
};

void PrintTo(const TestAdsCase& c, std::ostream* os) { *os << (c.testAds ? "test ads" : "own ids"); }

class TestAdsChoice : public AdsTest, public ::testing::WithParamInterface<TestAdsCase> {};

TEST_P(TestAdsChoice, ElementZeroOfEachActiveArrayComesFromTheAndroidSet) {
    const TestAdsCase& c = GetParam();
    std::string startedWith;
    // Records the id that the SDK reports when it has started; it is compared with the banner id
    // at the end.
    sdk.sdkInitialized.add([&](const std::string& id) { startedWith = id; });
    AdManager* m = makeManager();
    // The flag and the id lists have to be in place before the first frame, which is when start-up
    // reads them.
    m->TestAds = c.testAds;
    m->_bannerAdUnitsAndroid = {"editor-banner"};
    m->_nativeAdUnitsAndroid = {"editor-native"};
    m->_interstitialAdUnitsAndroid = {"editor-interstitial"};
    m->_rewardedVideoAdUnitsAndroid = {"editor-rewarded"};
    m->_bannerAdUnitsIOS = {"ios-banner"};
    w.frame();
    EXPECT_EQ(m->_bannerAdUnits, Lines{c.banner});
    EXPECT_EQ(m->_nativeAdUnits, Lines{c.native});
    EXPECT_EQ(m->_interstitialAdUnits, Lines{c.interstitial});
    EXPECT_EQ(m->_rewardedVideoAdUnits, Lines{c.rewarded});
    // With TestAds on, the built-in id is written over the editor's in the Android set itself, not
    // only in the active array.
    EXPECT_EQ(m->_bannerAdUnitsAndroid, Lines{c.banner});
    EXPECT_EQ(m->_bannerAdUnitsIOS, Lines{"ios-banner"}) << "start-up applies the Android set only";
    runUntilReady();
    EXPECT_EQ(startedWith, c.banner) << "the SDK starts with the banner id";
}

// Without test ads the ids entered on the component are used; with them the built-in constants
// replace all four.
INSTANTIATE_TEST_SUITE_P(
    Sets, TestAdsChoice,
    ::testing::Values(TestAdsCase{false, "editor-banner", "editor-native", "editor-interstitial", "editor-rewarded"},
                      TestAdsCase{true, AdManager::kBannerAndroid, AdManager::kNativeAndroid,
                                  AdManager::kInterstitialAndroid, AdManager::kRewardedVideoAndroid}));

TEST_F(AdsTest, BuiltInIdsAreEightDistinct32CharacterLowercaseHexIds) {
    AdManager* m = makeManager();
    std::set<std::string> ids;
    for (auto* list : {&m->_bannerAdUnitsIOS, &m->_nativeAdUnitsIOS, &m->_interstitialAdUnitsIOS,
                       &m->_rewardedVideoAdUnitsIOS, &m->_bannerAdUnitsAndroid, &m->_nativeAdUnitsAndroid,
                       &m->_interstitialAdUnitsAndroid, &m->_rewardedVideoAdUnitsAndroid}) {
        ASSERT_EQ(list->size(), 1u);
        const std::string& id = (*list)[0];
        EXPECT_EQ(id.size(), 32u) << id;
        // The cast matters: std::isdigit is undefined for negative values, which a plain char can
        // hold.
        for (char ch : id) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'a' && ch <= 'f')) << id;
        ids.insert(id);
    }
    // A set drops repeats, so eight entries mean that no two of the ids are equal.
    EXPECT_EQ(ids.size(), 8u);
    // The active set holds a single space until start-up fills it.
    for (auto* list : {&m->_bannerAdUnits, &m->_nativeAdUnits, &m->_interstitialAdUnits, &m->_rewardedVideoAdUnits})
        EXPECT_EQ(*list, Lines{" "});
}

TEST_F(AdsTest, AnActiveArrayWithTwoIdsKeepsTheSecondAndEveryOperationWalksBoth) {
    AdManager* m = makeManager();
    // The second id of each array is added before start-up, which then overwrites only the space
    // in element 0.
    m->_interstitialAdUnits = {" ", "interstitial-second"};
    m->_rewardedVideoAdUnits = {" ", "rewarded-second"};
    auto start = mark();
    runUntilSettled();
    const std::string inter = AdManager::kInterstitialAndroid;
    const std::string video = AdManager::kRewardedVideoAndroid;
    EXPECT_EQ(m->_interstitialAdUnits, (Lines{inter, "interstitial-second"}));
    EXPECT_EQ(starting(start, "requesting interstitial with AdUnit: "),
              (Lines{"requesting interstitial with AdUnit: " + inter,
                     "requesting interstitial with AdUnit: interstitial-second"}));
    EXPECT_EQ(starting(start, "requesting rewarded video with AdUnit: "),
              (Lines{"requesting rewarded video with AdUnit: " + video,
                     "requesting rewarded video with AdUnit: rewarded-second"}));
    EXPECT_TRUE(starting(start, "AdSdk: warning: ").empty()) << "both ids are registered";

    auto m2 = mark();
    m->ShowInterstitial();
    // One call writes a line for each id. The request for the next adverts is not among them,
    // since no frame has run yet.
    EXPECT_EQ(since(m2), (Lines{"showing interstitial with AdUnit: " + inter,
                                "showing interstitial with AdUnit: interstitial-second"}));
}

struct AutoLoadCase {
    bool banner;
    bool native;
};

void PrintTo(const AutoLoadCase& c, std::ostream* os) {
    *os << "banner " << (c.banner ? "on" : "off") << ", native " << (c.native ? "on" : "off");
}

class FirstRequests : public AdsTest, public ::testing::WithParamInterface<AutoLoadCase> {};

// The two flags govern banners and native strips only; interstitial and rewarded requests go out
// in every case.
TEST_P(FirstRequests, ComeThreeSecondsAfterReadyAndBannersOnlyWhenAskedFor) {
    const AutoLoadCase& c = GetParam();
    AdManager* m = makeManager();
    m->AutoLoadBannerOnStart = c.banner;
    m->AutoLoadNativeOnStart = c.native;
    auto start = mark();
    runUntilReady();
    // Readiness is also recorded in the store, where it can be read without the manager.
    EXPECT_EQ(w.store().getInt(keys::MopubInitialized, 0), 1);
    // The checks at 2.9 and 3.1 seconds after ready enclose the 3 second delay.
    w.runSeconds(2.9f);
    EXPECT_TRUE(starting(start, "requesting ").empty());
    w.runSeconds(0.2f);
    const std::string b = AdManager::kBannerAndroid, n = AdManager::kNativeAndroid;
    // Built in the order the manager asks: banner, native, interstitial, rewarded. The comparison
    // is on the ordered list, so a changed order fails as well.
    Lines expected;
    if (c.banner) expected.push_back("requesting banner with AdUnit: " + b);
    if (c.native) expected.push_back("requesting native with AdUnit: " + n);
    expected.push_back(std::string("requesting interstitial with AdUnit: ") + AdManager::kInterstitialAndroid);
    expected.push_back(std::string("requesting rewarded video with AdUnit: ") + AdManager::kRewardedVideoAndroid);
    // Nothing else: the manager writes no other line during set-up.
    EXPECT_EQ(since(start), expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, FirstRequests,
                         ::testing::Values(AutoLoadCase{false, false}, AutoLoadCase{true, false},
                                           AutoLoadCase{false, true}, AutoLoadCase{true, true}));

TEST_F(AdsTest, PlacementCodesAreTakenFromTheEnumerationsWhenTheSdkIsReady) {
    AdManager* m = makeManager();
    m->AutoLoadBannerOnStart = true;
    m->AutoLoadNativeOnStart = true;
    // Runs start-up, so the values set next can only count if they are read later than that.
    w.frame();
    // Changed after start-up but before ready: ready is when they are copied.
    m->mopubNativePosition = NativePosition::BottomRight;
    m->mopubNativeSize = NativeSize::ScreenWidthHeight90;
    runUntilReady();
    // 1 and 3 come from the untouched banner defaults, 6 and 9 from the native values changed
    // after start-up. Copying at start-up would have missed those two.
    EXPECT_EQ(fieldOf<int>(*m, "position"), 1);
    EXPECT_EQ(fieldOf<int>(*m, "size"), 3);
    EXPECT_EQ(fieldOf<int>(*m, "nativeposition"), 6);
    EXPECT_EQ(fieldOf<int>(*m, "nativesize"), 9);
    m->ShowNative();  // keep the native strip up once it loads
    // The first requests leave at 3 seconds and are answered about 0.2 later, so both strips are
    // loaded by 3.5.
    w.runSeconds(3.5f);
    // Returns a copy of the view, or nothing if no strip with that id is up, so the tests can
    // assert its presence before reading it.
    auto shown = [&](const std::string& id) -> std::optional<BannerView> {
        for (auto& b : sdk.presentation().banners)
            if (b.id == id) return b;
        return std::nullopt;
    };
    auto banner = shown(AdManager::kBannerAndroid);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->position, 1);  // top centre, the default
    // Size code 3, checked above, reaches the screen as a strip of 336 by 280.
    EXPECT_EQ(banner->size.width, 336);
    EXPECT_EQ(banner->size.height, 280);
    auto native = shown(AdManager::kNativeAndroid);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->position, 6);
    EXPECT_EQ(native->sizeCode, 9);
}

// The scripted GDPR answer and consent status, and whether the dialog should then open.
struct ConsentCase {
    const char* gdpr;
    int status;
    bool shown;
};

void PrintTo(const ConsentCase& c, std::ostream* os) { *os << "gdpr " << c.gdpr << ", status " << c.status; }

class ConsentDialog : public AdsTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentDialog, ShowsOnlyWhereGdprAppliesAndNoChoiceIsRecorded) {
    const ConsentCase& c = GetParam();
    AdManager* m = makeManager();
    runUntilReady();
    // Both answers are scripted before LoadConsent, whose outcome depends on them.
    script("gdpr", c.gdpr);
    script("consent", std::to_string(c.status));
    m->LoadConsent();
    // The dialog is fetched over the network, so ShowConsent has nothing to open until the answer
    // is in.
    w.runSeconds(0.3f);
    m->ShowConsent();
    EXPECT_EQ(sdk.presentation().consentDialog, c.shown);
}

// Where GDPR applies, statuses 0 and 1 open the dialog and 2 to 4 do not. With "no" or "unknown",
// even status 0 keeps it closed.
INSTANTIATE_TEST_SUITE_P(Statuses, ConsentDialog,
                         ::testing::Values(ConsentCase{"yes", 0, true}, ConsentCase{"yes", 1, true},
                                           ConsentCase{"yes", 2, false}, ConsentCase{"yes", 3, false},
                                           ConsentCase{"yes", 4, false}, ConsentCase{"no", 0, false},
                                           ConsentCase{"unknown", 0, false}));

TEST_F(AdsTest, ConsentCanBeAskedAgainOnceGdprIsKnownAndTheChoiceReachesTheSdk) {
    AdManager* m = makeManager();
    runUntilReady();
    m->LoadConsent();  // not yet known: nothing is fetched
    w.runSeconds(0.3f);
    script("gdpr", "yes");
    // GDPR is known by now, but the earlier LoadConsent fetched nothing, so there is still no
    // dialog to show. A second LoadConsent is needed.
    m->ShowConsent();
    EXPECT_FALSE(sdk.presentation().consentDialog);
    m->LoadConsent();
    w.runSeconds(0.3f);
    m->ShowConsent();
    ASSERT_TRUE(sdk.presentation().consentDialog);
    m->GrantConsent();
    // Granting sets status 4 and closes the dialog as well; revoking, below, works without an open
    // dialog and sets status 1.
    EXPECT_EQ(sdk.consentStatus(), 4);
    EXPECT_FALSE(sdk.presentation().consentDialog);
    m->RevokeConsent();
    EXPECT_EQ(sdk.consentStatus(), 1);
}

TEST(AdUnitArrays, AbsentOrEmptyCountsAsEmpty) {
    // The array with a single space counts as filled, because the check looks at the number of
    // elements and not at their text. The active arrays hold just that before start-up.
    std::vector<std::string> none, one{" "};
    EXPECT_TRUE(AdManager::IsAdUnitArrayNullOrEmpty(nullptr));
    EXPECT_TRUE(AdManager::IsAdUnitArrayNullOrEmpty(&none));
    EXPECT_FALSE(AdManager::IsAdUnitArrayNullOrEmpty(&one));
}
