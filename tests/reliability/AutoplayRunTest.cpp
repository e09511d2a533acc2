// The automated player where it cannot play: a menu it cannot drive stops the run with a
// message naming what is missing (and the summary still printed), and the command line
// refuses a battle count that is not a positive number. Where it can: one mode straight into
// battle, and the interstitials closed as a player closes them.
#include "AutoplaySupport.h"

#include "host/AutoPlayer.h"
#include "platform/adsdk/AdSdk.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace autoplay_test {
namespace {

TEST(AutoplayRun, AMenuWithoutItsControllerStopsTheRunWithAClearMessage) {
    TempFolder dir;
    fs::create_directories(dir.path() / "scenes");
    std::ofstream(dir.path() / "scenes/Menu.json") << R"({"objects": [{"name": "Canvas"}]})";
    ts::HostConfig config = hostConfig(1);
    config.assets = dir.path();
    ts::GameHost host(config);
    AutoplayOptions options;
    options.battles = 2;
    AutoPlayer player(host, options);
    std::ostringstream out;
    EXPECT_EQ(player.run(out), 2);
    EXPECT_NE(out.str().find("autoplay: cannot go on: the Menu scene has no MenuManager\n"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("autoplay: 0 battles"), std::string::npos) << out.str();
    EXPECT_TRUE(player.reports().empty());
}

TEST(AutoplayRun, TheCommandLineRefusesABattleCountThatIsNotPositive) {
    const char* binary = std::getenv("TS_BINARY");
    if (!binary || !*binary) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    for (const char* count : {"0", "-3", "many"}) {
        SCOPED_TRACE(count);
        std::string command = std::string(binary) + " --headless --store :memory: --autoplay " + count + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
        EXPECT_NE(output.find("--autoplay"), std::string::npos) << output;
        EXPECT_EQ(output.find("battle 1/"), std::string::npos) << output;
    }
}

TEST(AutoplayRun, OneModeWithoutExtrasGoesStraightIntoBattleAndDeclinesRevives) {
    ts::GameHost host(hostConfig(4));
    AutoplayOptions options;
    options.battles = 2;
    options.onlyMode = "normal";
    options.extras = false;
    AutoPlayer player(host, options);
    // The vehicle and the level the measurement wants, set as the player leaves the menu.
    player.beforeBattle = [&](int) {
        host.world().store().setInt("weapon3", 1);
        host.world().store().setInt("weapon", 3);
        host.world().store().setInt("Level", 6);
    };
    std::vector<int> levelsPlayed;
    player.afterBattle = [&](const BattleReport& r) { levelsPlayed.push_back(r.level); };
    std::ostringstream out;
    ASSERT_EQ(player.run(out), 0) << out.str();
    ASSERT_EQ(player.reports().size(), 2u);
    for (const BattleReport& r : player.reports()) {
        EXPECT_EQ(r.mode, "normal");
        EXPECT_EQ(r.revivesTaken, 0);
    }
    const AutoplayTally& t = player.tally();
    EXPECT_EQ(t.purchases, 0);
    EXPECT_EQ(t.coinOffers + t.levelOffers, 0);
    EXPECT_EQ(t.revivesGranted, 0);
    // Each battle played the level set before it: 7 after a win, 6 after a loss.
    for (int level : levelsPlayed) EXPECT_TRUE(level == 6 || level == 7) << level;
}

}  // namespace
}  // namespace autoplay_test

namespace autoplay_test {
namespace {

// Interstitials as a phone serves them wait for the player; the automated player closes each
// once its close control shows, so none stays up for its 30 s.
TEST(AutoplayRun, ThePlayerClosesEachInterstitialOnceItMay) {
    ts::GameHost host(hostConfig(6, ":memory:", 1.f / 60.f));
    host.world().store().setInt(ts::AdSdk::kEngagedKey, 120);  // past a new player's grace
    ts::AdSdk& ads = host.world().service<ts::AdSdk>();
    std::vector<double> shown;
    ads.interstitialShown.add([&](const std::string&) { shown.push_back(host.world().time().deviceTime); });
    AutoplayOptions options;
    options.battles = 2;
    options.onlyMode = "normal";
    AutoPlayer player(host, options);
    std::ostringstream out;
    ASSERT_EQ(player.run(out), 0) << out.str();
    // Each shown interstitial was closed by the player; its events come once it is gone.
    ASSERT_GE(shown.size(), 1u) << out.str();
    EXPECT_EQ(player.tally().advertsClosed, static_cast<int>(shown.size()));
    EXPECT_FALSE(ads.presentation().fullScreen);
}

}  // namespace
}  // namespace autoplay_test
