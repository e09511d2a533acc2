// An interstitial in the real window under Xvfb, with the adverts the window ships (a phone's
// network: up to 30 s, its close control after 5 s): it waits for the player, who closes it
// with a click on its close control or the gamepad's B once the control shows (Escape is the
// whole game's test), and left alone it closes itself at 30 s. The player is past a new
// player's first minutes of play (the store says so), so the interstitial on the way into a
// battle fills. The game holds under it.
#include "WindowHarness.h"

#include "common/StoredKeys.h"
#include "platform/core/SqliteSettingsStore.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using nlohmann::json;

// From the menu to the level choice's interstitial, once the network has one loaded.
const char* const kToTheAdvert = R"(wait Canvas/MainPanel active max 60
wait text Canvas/RewardNotice "Sdk Initialized" max 30
wait seconds 4
click-on Canvas/MainPanel/Play
wait Canvas/ShopPanel active max 10
click-on Canvas/ShopPanel/Continue
wait Canvas/ModeLevelPanel/Modes active max 10
click-on Canvas/ModeLevelPanel/Modes/Normal
wait Canvas/ModeLevelPanel/Levels active max 10
click-on Canvas/ModeLevelPanel/Levels/Level1
wait advert shown max 10
dump advert-shown
wait frames 2
screenshot advert-early
)";

const char* const kAfter = R"(wait advert gone max 40
dump advert-gone
wait frames 2
screenshot after-advert
quit
)";

struct Case {
    const char* name;
    const char* close;                  // the steps between the advert showing and its end
    double goneAfterMin, goneAfterMax;  // seconds from shown to gone
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AdvertInTheWindow : public XvfbGameTest<::testing::TestWithParam<Case>> {};

TEST_P(AdvertInTheWindow, WaitsForThePlayerUpToItsCap) {
    const Case& c = GetParam();
    fs::path out = outputDir(std::string("advert-") + c.name);
    {
        SqliteSettingsStore store(out / "settings.db", [](const std::string&) {});
        store.setInt(keys::privacypolicy, 1);
        store.setInt("adsdk.engagedSeconds", 120);  // past a new player's grace
    }
    std::ofstream(out / "advert.events") << kToTheAdvert << c.close << kAfter;
    RunResult r = runScripted(*xvfb_, out, {"--events", (out / "advert.events").string()});
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Engine error: "), std::string::npos) << r.output;

    std::optional<json> shown = readJson(out / "advert-shown.json");
    std::optional<json> gone = readJson(out / "advert-gone.json");
    ASSERT_TRUE(shown && gone);
    ASSERT_TRUE(shown->at("advert").is_object());
    EXPECT_EQ(shown->at("advert").at("kind"), "interstitial");
    EXPECT_FALSE(shown->at("advert").at("closable"));
    EXPECT_TRUE(gone->at("advert").is_null());
    double after = static_cast<double>(gone->at("frame").get<long>() - shown->at("frame").get<long>()) / 60;
    EXPECT_GE(after, c.goneAfterMin);
    EXPECT_LE(after, c.goneAfterMax);
    EXPECT_NEAR(gone->at("time").get<double>(), shown->at("time").get<double>(), 0.05)
        << "the menu ran under the advert";
    if (std::optional<json> still = readJson(out / "advert-still-up.json")) {
        EXPECT_TRUE(still->at("advert").is_object()) << "closed before its close control showed";
    }

    // What a player sees: the creative, not the unit's id, and the menu again after it.
    for (const char* name : {"advert-early", "after-advert"}) {
        Picture p;
        ASSERT_TRUE(p.load(out / (std::string(name) + ".png"))) << name;
        EXPECT_GT(p.brightnessSpread(), 8) << name << " is blank";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, AdvertInTheWindow,
    ::testing::Values(
        Case{"ClickOnItsCloseControl",
             "wait seconds 5.2\nscreenshot advert-closable\nwait frames 1\nclick-on advert-close max 10\n", 5.1, 6.5},
        Case{"TheGamepadsB",
             "wait seconds 1\npad down b\nwait frames 2\npad up b\nwait frames 5\ndump advert-still-up\n"
             "wait seconds 4.5\npad down b\nwait frames 2\npad up b\n",
             5.4, 7},
        Case{"LeftAlone", "", 29.5, 31}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::test::window
