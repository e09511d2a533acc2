// Same seed, same run: the automated player's battles repeat exactly under one seed - the
// stored settings they leave, every battle's outcome and the trace of every battle frame -
// and the seed is what the run depends on.
#include "AutoplaySupport.h"

#include "host/AutoPlayer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace autoplay_test {
namespace {

struct Played {
    int code = -1;
    Snapshot store;
    std::vector<BattleReport> reports;
    std::uint64_t trace = 0;
    std::string printed;
};

Played play(std::uint64_t seed, int battles) {
    ts::GameHost host(hostConfig(seed));
    AutoplayOptions options;
    options.battles = battles;
    AutoPlayer player(host, options);
    std::ostringstream out;
    Played r;
    r.code = player.run(out);
    r.store = host.world().store().all();
    r.reports = player.reports();
    r.trace = player.tally().traceHash;
    r.printed = out.str();
    return r;
}

// Everything of a report but the wall-clock figures, which no seed controls.
std::string outcomes(const Played& r) {
    std::string s;
    for (const auto& b : r.reports) s += progressLine(b, static_cast<int>(r.reports.size())) + "\n";
    return s;
}

TEST(AutoplaySameSeed, OneSeedGivesTheSameStoredSettingsOutcomesAndFrames) {
    Played a = play(5, 4);
    Played b = play(5, 4);
    ASSERT_EQ(a.code, 0) << a.printed;
    ASSERT_EQ(a.reports.size(), 4u) << a.printed;
    EXPECT_EQ(a.store, b.store);
    EXPECT_EQ(outcomes(a), outcomes(b));
    EXPECT_EQ(a.trace, b.trace);
    // The run played the modes in turn and left its mark on the store.
    EXPECT_EQ(a.reports[0].mode, "normal");
    EXPECT_EQ(a.reports[1].mode, "time");
    EXPECT_EQ(a.reports[2].mode, "free");
    EXPECT_EQ(a.reports[3].mode, "normal");
    EXPECT_FALSE(a.store.empty());
}

TEST(AutoplaySameSeed, AnotherSeedPlaysAnotherRun) {
    // The stored totals may happen to agree; the battles themselves do not.
    Played a = play(5, 1);
    Played c = play(6, 1);
    ASSERT_EQ(a.code, 0) << a.printed;
    ASSERT_EQ(c.code, 0) << c.printed;
    EXPECT_NE(a.trace, c.trace);
}

}  // namespace
}  // namespace autoplay_test
