// Consent and GDPR of the ad network (the user's choice kept in the store under the
// network's own key, forced applicability for the run, the consent dialog) and the script
// that sets how the network behaves, from key/value pairs, arguments and the environment.
#include "AdSdkFixture.h"

#include <cstdlib>

using namespace ts;
using ts::test::AdSdkTest;
using ts::test::TestWorld;

using Texts = std::vector<std::string>;

// Drives the ad SDK inside a test world and checks two kinds of state: the consent status, which
// is kept in the world's store, and the script settings, which are read through the SDK. A setting
// is changed by key and value; the SDK answers with an empty string when it takes the pair and
// with a full message when it refuses it. Delays pass by running the world for frames or seconds.
// googletest builds a new fixture for each test, so settings don't leak between them, but
// environment variables belong to the whole process and have to be cleaned up by hand.
TEST_F(AdSdkTest, ConsentChoiceIsKeptInTheStore) {
    EXPECT_EQ(sdk.consentStatus(), 0);
    // The status was just read as 0, and reading it must not write the key.
    EXPECT_FALSE(w.store().has(AdSdk::kConsentKey));
    sdk.grantConsent();
    EXPECT_EQ(sdk.consentStatus(), 4);
    // The key is written out here, not taken from kConsentKey, so changing its text fails the
    // test: a choice already stored under the old text would no longer be found.
    EXPECT_EQ(w.store().getInt("adsdk.consentStatus"), 4);
    sdk.revokeConsent();
    EXPECT_EQ(sdk.consentStatus(), 1);
    EXPECT_EQ(w.store().getInt("adsdk.consentStatus"), 1);

    // The next run on the same store reads the choice back.
    auto store = w.storePtr();
    TestWorld next;
    next.setStore(store);
    // The status here is 1 and not the default 0, so it can only have come from the shared store.
    EXPECT_EQ(next.service<AdSdk>().consentStatus(), 1);
}

TEST_F(AdSdkTest, ScriptedConsentSetsAndStoresTheStatus) {
    // Ends with 0, so going back to undetermined is a real change from 2.
    for (int status : {3, 2, 0}) {
        script("consent", std::to_string(status));
        EXPECT_EQ(sdk.consentStatus(), status);
        // The fallback of -1 tells a stored 0 from a key that was never written.
        EXPECT_EQ(w.store().getInt(AdSdk::kConsentKey, -1), status);
    }
}

TEST_F(AdSdkTest, StoredConsentOutsideTheCodesReadsAsUndeterminedAndIsKept) {
    w.store().setInt(AdSdk::kConsentKey, 9);
    // Marks the end of the log, so that only lines added by the two reads below are compared.
    std::size_t mark = w.log().size();
    EXPECT_EQ(sdk.consentStatus(), 0);
    EXPECT_EQ(sdk.consentStatus(), 0);
    // Two reads but a single line: the warning is given once, not on each read.
    EXPECT_EQ(logSince(mark), Texts{"AdSdk: warning: stored consent status 9 is not 0 to 4; read as 0"});
    // Reading as 0 must not overwrite the 9 in the store.
    EXPECT_EQ(w.store().getInt(AdSdk::kConsentKey), 9);
}

TEST_F(AdSdkTest, GdprApplicabilityFollowsTheScriptUntilForced) {
    EXPECT_EQ(sdk.gdprApplies(), std::nullopt);
    struct Case {
        const char* value;
        std::optional<bool> applies;
    };
    // Three states: nullopt means not known, which differs from false.
    for (Case c : {Case{"yes", true}, Case{"no", false}, Case{"unknown", std::nullopt}}) {
        SCOPED_TRACE(c.value);
        script("gdpr", c.value);
        EXPECT_EQ(sdk.gdprApplies(), c.applies);
    }
    sdk.forceGdprApplicable();
    // "unknown" and "no" are the telling values, as without the forcing they would give nullopt
    // and false; "yes" gives true either way.
    for (const char* v : {"unknown", "no", "yes"}) {
        script("gdpr", v);
        EXPECT_EQ(sdk.gdprApplies(), std::optional<bool>(true)) << v;
    }
}

TEST_F(AdSdkTest, ConsentDialogIsLoadedThenShownAndClosedByTheChoice) {
    std::size_t mark = w.log().size();
    sdk.showConsentDialog();
    // Showing without loading is a logged warning and leaves the dialog closed.
    EXPECT_EQ(logSince(mark), Texts{"AdSdk: warning: showConsentDialog(): the consent dialog has not been loaded"});
    EXPECT_FALSE(sdk.presentation().consentDialog);

    sdk.loadConsentDialog();
    // Three frames are 0.05 s at 60 frames a second, too short for the fetch; the further 0.2 s
    // below is enough.
    w.runFrames(3);
    sdk.showConsentDialog();  // still being fetched
    EXPECT_FALSE(sdk.presentation().consentDialog);
    w.runSeconds(0.2f);
    sdk.showConsentDialog();
    EXPECT_TRUE(sdk.presentation().consentDialog);
    // The choice does two things at once: it closes the dialog and sets the status. Revoking,
    // further down, must do the same.
    sdk.grantConsent();
    EXPECT_FALSE(sdk.presentation().consentDialog);
    EXPECT_EQ(sdk.consentStatus(), 4);

    // A shown dialog has to be fetched again.
    sdk.showConsentDialog();
    EXPECT_FALSE(sdk.presentation().consentDialog);
    sdk.loadConsentDialog();
    w.runSeconds(0.2f);
    sdk.showConsentDialog();
    sdk.revokeConsent();
    EXPECT_FALSE(sdk.presentation().consentDialog);
    EXPECT_EQ(sdk.consentStatus(), 1);
}

TEST_F(AdSdkTest, ScriptDefaults) {
    const AdNetworkScript& s = sdk.settings();
    EXPECT_EQ(s.initDelay, 0.5);
    // This comparison is exact, so it also needs latency to be a double: 0.2 held in a float would
    // not equal the literal. The timing in the last test counts on this default too.
    EXPECT_EQ(s.latency, 0.2);
    EXPECT_TRUE(s.bannerFill);
    EXPECT_TRUE(s.interstitialFill);
    EXPECT_EQ(s.rewarded, RewardedMode::Fill);
    EXPECT_EQ(s.videoLength, 1);
    EXPECT_EQ(s.gdpr, std::nullopt);
    EXPECT_EQ(sdk.consentStatus(), 0);
}

TEST_F(AdSdkTest, ScriptRejectsUnknownKeysAndBadValuesAndKeepsTheSetting) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // Near misses matter most here: an underscore in place of the hyphen, a number with a unit
    // behind it, "Fill" with a capital, and "2.0" where a whole status is wanted. "inf" and "nan"
    // are included because the usual number parsers accept them, yet neither is a usable length of
    // time. The unknown-key messages list the known keys, so adding a key means changing them here
    // and in the environment test.
    const Case cases[] = {
        {"init_delay", "1",
         "ad network: unknown key \"init_delay\" (known keys: init-delay, latency, banner, "
         "interstitial, rewarded, video-length, interstitial-length, interstitial-interval, interstitial-grace, gdpr, "
         "consent)"},
        {"", "1",
         "ad network: unknown key \"\" (known keys: init-delay, latency, banner, interstitial, rewarded, "
         "video-length, interstitial-length, interstitial-interval, interstitial-grace, gdpr, consent)"},
        {"latency", "-1", "ad network: bad value \"-1\" for latency (expected seconds, a number of 0 or more)"},
        {"latency", "0.2s", "ad network: bad value \"0.2s\" for latency (expected seconds, a number of 0 or more)"},
        {"init-delay", "", "ad network: bad value \"\" for init-delay (expected seconds, a number of 0 or more)"},
        {"video-length", "inf",
         "ad network: bad value \"inf\" for video-length (expected seconds, a number of 0 or more)"},
        {"video-length", "nan",
         "ad network: bad value \"nan\" for video-length (expected seconds, a number of 0 or more)"},
        {"interstitial-interval", "-5",
         "ad network: bad value \"-5\" for interstitial-interval (expected seconds, a number of 0 or more)"},
        {"interstitial-interval", "2m",
         "ad network: bad value \"2m\" for interstitial-interval (expected seconds, a number of 0 or more)"},
        {"interstitial-grace", "two minutes",
         "ad network: bad value \"two minutes\" for interstitial-grace (expected seconds, a number of 0 or more)"},
        {"banner", "Fill", "ad network: bad value \"Fill\" for banner (expected fill or nofill)"},
        {"interstitial", "never", "ad network: bad value \"never\" for interstitial (expected fill or nofill)"},
        {"rewarded", "fail", "ad network: bad value \"fail\" for rewarded (expected fill, nofill, playfail or never)"},
        {"gdpr", "true", "ad network: bad value \"true\" for gdpr (expected yes, no or unknown)"},
        {"consent", "5", "ad network: bad value \"5\" for consent (expected a consent status from 0 to 4)"},
        {"consent", "-1", "ad network: bad value \"-1\" for consent (expected a consent status from 0 to 4)"},
        {"consent", "2.0", "ad network: bad value \"2.0\" for consent (expected a consent status from 0 to 4)"},
    };
    // Both values differ from their defaults of 0.2 and 0, so a refusal that reset the setting
    // instead of keeping it would show.
    script("latency", "0.3");
    script("consent", "2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A copy, not a reference: a reference to the live settings would be compared with itself
        // and could never differ.
        AdNetworkScript before = sdk.settings();
        EXPECT_EQ(sdk.script(c.key, c.value), c.message);
        EXPECT_EQ(sdk.settings().latency, before.latency);
        EXPECT_EQ(sdk.settings().initDelay, before.initDelay);
        EXPECT_EQ(sdk.settings().videoLength, before.videoLength);
        EXPECT_EQ(sdk.settings().interstitialLength, before.interstitialLength);
        EXPECT_EQ(sdk.settings().interstitialInterval, before.interstitialInterval);
        EXPECT_EQ(sdk.settings().interstitialGrace, before.interstitialGrace);
        EXPECT_EQ(sdk.settings().bannerFill, before.bannerFill);
        EXPECT_EQ(sdk.settings().interstitialFill, before.interstitialFill);
        EXPECT_EQ(sdk.settings().rewarded, before.rewarded);
        EXPECT_EQ(sdk.settings().gdpr, before.gdpr);
        // Consent is read through its own getter, and must still be the 2 set before the loop.
        EXPECT_EQ(sdk.consentStatus(), 2);
    }
}

TEST_F(AdSdkTest, ScriptAcceptsEveryListedValue) {
    // Order matters: the pairs are applied from top to bottom, and the checks below expect the
    // last value of each key. For interstitial-interval, 0 and then 90 leaves 90; for banner, fill
    // and then nofill leaves false.
    const std::pair<const char*, const char*> good[] = {{"init-delay", "0"},
                                                        {"init-delay", "1.25"},
                                                        {"latency", "3"},
                                                        {"video-length", "0.5"},
                                                        {"interstitial-interval", "0"},
                                                        {"interstitial-interval", "90"},
                                                        {"interstitial-length", "7"},
                                                        {"interstitial-grace", "0"},
                                                        {"interstitial-grace", "45"},
                                                        {"banner", "fill"},
                                                        {"banner", "nofill"},
                                                        {"interstitial", "fill"},
                                                        {"interstitial", "nofill"},
                                                        {"rewarded", "fill"},
                                                        {"rewarded", "nofill"},
                                                        {"rewarded", "playfail"},
                                                        {"rewarded", "never"},
                                                        {"gdpr", "yes"},
                                                        {"gdpr", "no"},
                                                        {"gdpr", "unknown"},
                                                        {"consent", "0"},
                                                        {"consent", "4"}};
    for (auto [k, v] : good) EXPECT_EQ(sdk.script(k, v), "") << k << "=" << v;
    EXPECT_EQ(sdk.settings().initDelay, 1.25);
    EXPECT_EQ(sdk.settings().latency, 3);
    EXPECT_EQ(sdk.settings().videoLength, 0.5);
    EXPECT_EQ(sdk.settings().interstitialLength, 7);
    EXPECT_EQ(sdk.settings().interstitialInterval, 90);
    EXPECT_EQ(sdk.settings().interstitialGrace, 45);
    EXPECT_FALSE(sdk.settings().bannerFill);
    EXPECT_FALSE(sdk.settings().interstitialFill);
    EXPECT_EQ(sdk.settings().rewarded, RewardedMode::Never);
}

TEST_F(AdSdkTest, ScriptFromArgsAppliesTheGoodOnesAndReportsTheBad) {
    // Bad entries sit between good ones to show that a refusal doesn't stop the rest. Spaces
    // around the key and the value are dropped, so " video-length = 2 " sets 2.
    std::string err = sdk.scriptFromArgs(
        {"latency=1", "banner", "rewarded=playfail", "gdpr=maybe", " video-length = 2 ", "interstitial-interval=30"});
    // Messages come in the order of the arguments, joined by "; ".
    EXPECT_EQ(err,
              "ad network: \"banner\" is not KEY=VALUE; "
              "ad network: bad value \"maybe\" for gdpr (expected yes, no or unknown)");
    EXPECT_EQ(sdk.settings().latency, 1);
    EXPECT_EQ(sdk.settings().rewarded, RewardedMode::PlayFail);
    EXPECT_EQ(sdk.settings().videoLength, 2);
    EXPECT_EQ(sdk.settings().interstitialInterval, 30);
    // The refused "maybe" leaves applicability unset.
    EXPECT_EQ(sdk.settings().gdpr, std::nullopt);
    EXPECT_EQ(sdk.scriptFromArgs({}), "");
}

TEST_F(AdSdkTest, ScriptFromEnvironment) {
    // The variable may be set in the shell that runs the tests, so it is cleared before the
    // defaults are checked.
    unsetenv("TREADSTORM_ADS");
    EXPECT_EQ(sdk.scriptFromEnvironment(), "");
    EXPECT_EQ(sdk.settings().latency, 0.2);

    // The empty entries, from the doubled comma and the one at the end, are skipped without an
    // error, and the space after a comma is dropped. The final 1 lets setenv replace an existing
    // value.
    setenv("TREADSTORM_ADS", "latency=0.7, interstitial=nofill,,consent=3,", 1);
    EXPECT_EQ(sdk.scriptFromEnvironment(), "");
    EXPECT_EQ(sdk.settings().latency, 0.7);
    EXPECT_FALSE(sdk.settings().interstitialFill);
    EXPECT_EQ(sdk.consentStatus(), 3);

    // One good and one unknown key: gdpr=yes still takes effect, and the message starts with the
    // variable's name so the user knows where the bad value came from.
    setenv("TREADSTORM_ADS", "gdpr=yes,colour=red", 1);
    EXPECT_EQ(sdk.scriptFromEnvironment(),
              "TREADSTORM_ADS: ad network: unknown key \"colour\" (known keys: init-delay, latency, banner, "
              "interstitial, rewarded, video-length, interstitial-length, interstitial-interval, interstitial-grace, "
              "gdpr, consent)");
    EXPECT_EQ(sdk.gdprApplies(), std::optional<bool>(true));
    // Keeps the value from reaching later tests in the same process. The checks above are EXPECT,
    // which carry on after a failure, so a failed one doesn't skip this.
    unsetenv("TREADSTORM_ADS");
}

TEST_F(AdSdkTest, ScriptedDelaysChangeWhatComesNextOnly) {
    // The outcome of a request is fixed when it is made.
    ready();
    ASSERT_TRUE(sdk.registerUnits({"inter2"}, AdFormat::Interstitial));
    // Made under the default latency of 0.2 s and with fill on; the script changes that follow
    // must not touch it.
    sdk.requestInterstitial("inter1", "", "");
    script("interstitial", "nofill");
    script("latency", "1");
    sdk.requestInterstitial("inter2", "", "");
    // Long enough for both answers, due 0.2 s and 1 s after requests made with no frame between
    // them.
    w.runSeconds(1.2f);
    EXPECT_EQ(events.texts(), (Texts{"interstitialLoaded inter1", "interstitialFailed inter2 no fill"}));
    // The gap is the difference of the two latencies: 1 - 0.2 = 0.8 s, which is 48 frames at 60 a
    // second. Had the new latency reached the first request as well, the gap would be 0.
    EXPECT_EQ(events.entries[1].frame - events.entries[0].frame, 48);
}
