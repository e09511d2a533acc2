// The soak: thirty battles of the automated player on the real SQLite store, with the ad
// network scripted at random (seeded) before each battle. After every battle the store must
// agree with what the player saw: coins are 50 per credited kill plus 500 per coin reward
// minus what the shop took, the level rose by the won battles and the level rewards, and no
// engine error was logged.
#include "AutoplaySupport.h"

#include "host/AutoPlayer.h"
#include "platform/adsdk/AdSdk.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace autoplay_test {
namespace {

constexpr int kBattles = 30;

TEST(AutoplaySoak, ThirtyBattlesUnderRandomAdsKeepTheStoreInStepWithWhatThePlayerSaw) {
    TempFolder dir;
    ts::GameHost host(hostConfig(2024, (dir.path() / "settings.db").string()));
    ts::World& world = host.world();
    AutoplayOptions options;
    options.battles = kBattles;
    AutoPlayer player(host, options);

    std::mt19937 rng(77);
    const char* rewarded[] = {"fill", "nofill", "playfail", "never"};
    const char* interstitial[] = {"fill", "nofill"};
    std::set<std::string> rewardedSeen;
    player.beforeBattle = [&](int) {
        std::string r = rewarded[rng() % 4];
        rewardedSeen.insert(r);
        ASSERT_EQ(world.service<ts::AdSdk>().script("rewarded", r), "");
        ASSERT_EQ(world.service<ts::AdSdk>().script("interstitial", interstitial[rng() % 2]), "");
    };

    std::size_t logMark = 0;
    int checked = 0;
    player.afterBattle = [&](const BattleReport& b) {
        const AutoplayTally& t = player.tally();
        ts::SettingsStore& store = world.store();
        SCOPED_TRACE(progressLine(b, kBattles));
        EXPECT_EQ(store.getInt("Coins"), 50 * t.creditedKills + 500 * t.coinRewards - t.spent);
        EXPECT_EQ(store.getInt("Level"), t.won + t.levelRewards);
        EXPECT_EQ(store.getInt("TotalKills"), t.creditedKills);
        EXPECT_EQ(ts::test::engineErrors(world.log(), logMark), std::vector<std::string>{});
        logMark = world.log().size();
        EXPECT_EQ(store.pendingWrites(), 0u);
        ++checked;
    };

    std::ostringstream out;
    int code = player.run(out);
    ASSERT_EQ(code, 0) << out.str();
    EXPECT_EQ(checked, kBattles);
    const AutoplayTally& t = player.tally();
    EXPECT_EQ(t.cutOff, 0) << out.str();
    EXPECT_EQ(t.engineErrors, 0);
    EXPECT_EQ(t.won + t.lost + t.left, kBattles);
    // The run went through the paths it is meant to strain.
    EXPECT_GT(t.won, 0) << out.str();
    EXPECT_GT(t.purchases, 0) << out.str();
    EXPECT_GT(t.coinRewards, 0) << out.str();
    EXPECT_GT(t.levelRewards, 0) << out.str();
    EXPECT_EQ(rewardedSeen.size(), 4u);
}

}  // namespace
}  // namespace autoplay_test
