// The whole game in a real window under Xvfb, played by input events only (the script in
// fixtures/full_game.events): the privacy prompt accepted, coins earned with the shop's
// rewarded video, a vehicle bought and selected, the interstitial on the way into battle
// closed with Escape once it may be, a normal battle won by driving, aiming and firing through
// the mouse and keys, the menu, a battle with one kill and then bitten to the end (its kill, a
// bite and the vehicle's death kept as frames), standing still under the revive video and
// revived, then lost with the revive declined, and the menu again. A frame is saved at each
// step; the menu's coins, kills and level are checked against the stored settings, in the
// state the window dumped and in the store file on disk; the dumps under the adverts show the
// game held.
#include "WindowHarness.h"

#include "common/StoredKeys.h"
#include "platform/core/SqliteSettingsStore.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using nlohmann::json;

// The frames the script saves, in order.
const char* const kFrames[] = {"01-privacy",
                               "02-menu",
                               "03-garage-video",
                               "04-garage-for-sale",
                               "05-garage-bought",
                               "06-loading-advert",
                               "07-advert-closable",
                               "08-battle-start",
                               "09-battle-firing",
                               "10-battle-kill",
                               "11-battle-won",
                               "12-menu-after-win",
                               "12a-kill",
                               "12b-bite",
                               "12c-death",
                               "13-revive-offer",
                               "14-battle-under-video",
                               "15-revived",
                               "16-battle-lost",
                               "17-menu-after-loss"};

constexpr int kVideoReward = 500;   // the shop's rewarded video
constexpr int kVehiclePrice = 300;  // the second vehicle
constexpr int kCoinsPerKill = 50;   // a won battle's reward

int stored(const json& dump, const char* key) { return dump.at("store").value(key, -1); }

bool shown(const json& dump, const std::string& path) {
    const json& objects = dump.at("objects");
    return objects.contains(path) && objects.at(path).value("active", false);
}

// The text a widget showed, "" when it was not shown.
std::string shownText(const json& dump, const std::string& path) {
    const json& objects = dump.at("objects");
    if (!objects.contains(path)) return "";
    const json& o = objects.at(path);
    return o.value("active", false) ? o.value("text", "") : "";
}

class FullGame : public XvfbGameTest<> {
protected:
    // The fixed step makes the run the same on a slow machine as on a fast one: the script's
    // waits count game time, and the wall-clock limit only guards against a hang.
    // The adverts are the ones the window ships. The player has had a new player's minutes
    // of play before (the ad network keeps them on the store), so interstitials fill.
    RunResult play(const fs::path& out) {
        {
            SqliteSettingsStore store(out / "settings.db", [](const std::string&) {});
            store.setInt("adsdk.engagedSeconds", 120);
        }
        return runScripted(*xvfb_, out,
                           {"--events", (fixtures() / "full_game.events").string(), "--state-dump",
                            (out / "final.json").string(), "--window-stats"},
                           {.timeout = std::chrono::seconds(1200)});
    }
};

TEST_F(FullGame, FromTheFirstMenuToAWonAndALostBattleByInputAlone) {
    fs::path out = outputDir("full-game");
    RunResult r = play(out);
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Engine error: "), std::string::npos) << r.output;

    // Every frame saved, none blank, each different from the one before.
    std::optional<Picture> previous;
    for (const char* name : kFrames) {
        Picture p;
        ASSERT_TRUE(p.load(out / (std::string(name) + ".png"))) << name;
        ASSERT_EQ(p.width(), 800) << name;
        ASSERT_EQ(p.height(), 450) << name;
        EXPECT_GT(p.brightnessSpread(), 8) << name << " is blank";
        if (previous && std::string(name) == "07-advert-closable") {
            // The same advert, now with its close control in the top right corner.
            EXPECT_GT(p.difference(*previous, 720, 0, 800, 80), 8) << name << " shows no close control";
        } else if (previous) {
            EXPECT_GT(p.difference(*previous, 0, 0, 800, 450), 2) << name << " shows what the frame before did";
        }
        previous = std::move(p);
    }

    // Under the garage's video the back key was the video's: no early close, the garage kept.
    std::optional<json> garageVideo = readJson(out / "garage-under-video.json");
    std::optional<json> garageAfter = readJson(out / "garage-after-video.json");
    ASSERT_TRUE(garageVideo && garageAfter);
    ASSERT_TRUE(garageVideo->at("advert").is_object());
    EXPECT_EQ(garageVideo->at("advert").at("kind"), "rewarded video");
    EXPECT_FALSE(garageVideo->at("advert").at("closable"));
    EXPECT_TRUE(garageAfter->at("advert").is_null());
    EXPECT_TRUE(shown(*garageAfter, "Canvas/ShopPanel/Next")) << "Escape under the video left the garage";
    EXPECT_FALSE(shown(*garageAfter, "Canvas/MainPanel/Play"));

    // The interstitial on the way: Escape too early changed nothing; once its close control
    // showed, Escape closed it, long before it would have closed itself.
    std::optional<json> early = readJson(out / "advert-before-its-close-control.json");
    std::optional<json> closed = readJson(out / "advert-closed-by-escape.json");
    ASSERT_TRUE(early && closed);
    ASSERT_TRUE(early->at("advert").is_object());
    EXPECT_EQ(early->at("advert").at("kind"), "interstitial");
    EXPECT_FALSE(early->at("advert").at("closable"));
    EXPECT_TRUE(closed->at("advert").is_null());
    EXPECT_LT(closed->at("frame").get<long>() - early->at("frame").get<long>(), 6 * 60);
    EXPECT_FALSE(shown(*closed, "Canvas/ExitPanel/No")) << "the Escape that closed the advert reached the menu";
    EXPECT_NEAR(closed->at("time").get<double>(), early->at("time").get<double>(), 0.05)
        << "the menu ran under the advert";

    // The battle under the revive video: three seconds apart, the same game and real time.
    std::optional<json> videoStart = readJson(out / "battle-under-video-start.json");
    std::optional<json> videoLater = readJson(out / "battle-under-video-later.json");
    ASSERT_TRUE(videoStart && videoLater);
    EXPECT_EQ(videoStart->at("scene"), "Battlefield");
    ASSERT_TRUE(videoLater->at("advert").is_object());
    EXPECT_EQ(videoLater->at("advert").at("kind"), "rewarded video");
    EXPECT_GE(videoLater->at("frame").get<long>() - videoStart->at("frame").get<long>(), 3 * 60);
    EXPECT_EQ(videoLater->at("time"), videoStart->at("time")) << "the battle ran under the video";
    EXPECT_EQ(videoLater->at("realtime"), videoStart->at("realtime"));
    EXPECT_EQ(videoLater->at("timeScale"), 1);  // the revive had set the battle going again

    std::optional<json> won = readJson(out / "menu-after-win.json");
    std::optional<json> lost = readJson(out / "menu-after-loss.json");
    ASSERT_TRUE(won && lost);

    // After the won battle: the privacy choice, the vehicle bought and selected, the kills
    // (at least the one the first level asks for) paid for, one level up.
    EXPECT_EQ(won->at("scene"), "Menu");
    EXPECT_EQ(stored(*won, keys::privacypolicy), 1);
    EXPECT_EQ(stored(*won, ownershipKey(1).c_str()), 1);
    EXPECT_EQ(stored(*won, keys::weapon), 1);
    int kills = stored(*won, keys::TotalKills);
    EXPECT_GE(kills, 1);
    int coins = kVideoReward - kVehiclePrice + kills * kCoinsPerKill;
    EXPECT_EQ(stored(*won, keys::Coins), coins);
    EXPECT_EQ(stored(*won, keys::Level), 1);
    // What the menu showed: its top bar and the level choice it opened on.
    EXPECT_EQ(shownText(*won, "Canvas/TopBar/Coins"), std::to_string(coins));
    EXPECT_EQ(shownText(*won, "Canvas/TopBar/Kills"), std::to_string(kills));
    EXPECT_EQ(shownText(*won, "Canvas/ModeLevelPanel/Levels/Level1/Label"), "2");

    // After the lost battle: its one kill paid for, nothing lost, the same level.
    EXPECT_EQ(lost->at("scene"), "Menu");
    kills += 1;
    coins += kCoinsPerKill;
    EXPECT_EQ(stored(*lost, keys::TotalKills), kills);
    EXPECT_EQ(stored(*lost, keys::Coins), coins);
    EXPECT_EQ(stored(*lost, keys::Level), 1);
    EXPECT_EQ(shownText(*lost, "Canvas/TopBar/Coins"), std::to_string(coins));
    EXPECT_EQ(shownText(*lost, "Canvas/TopBar/Kills"), std::to_string(kills));

    // And all of it on disk once the window has closed.
    std::vector<std::string> problems;
    SqliteSettingsStore disk(out / "settings.db", [&](const std::string& line) { problems.push_back(line); });
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(disk.getInt(keys::privacypolicy), 1);
    EXPECT_EQ(disk.getInt(ownershipKey(1)), 1);
    EXPECT_EQ(disk.getInt(keys::weapon), 1);
    EXPECT_EQ(disk.getInt(keys::Coins), coins);
    EXPECT_EQ(disk.getInt(keys::TotalKills), kills);
    EXPECT_EQ(disk.getInt(keys::Level), 1);
}

}  // namespace
}  // namespace ts::test::window
