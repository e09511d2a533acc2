// AutoplayRecord: a battle's report filled in at its outcome, and the lines the run prints.
#include "host/AutoplayRecord.h"

#include "common/StoredKeys.h"
#include "host/AutoplayScreen.h"

#include <cstdio>
#include <ostream>

using namespace ts;

// Carries one battle at a time from its launch to its printed line. announce remembers the number
// it last saw, so a repeated call with the same number does not run the hook again. begin starts a
// blank record, and finish fills it from the store, counts the outcome, feeds the trace and keeps
// the report before printing it. The free functions only build text.
void AutoplayRecord::announce(int number) {
    if (owner_.beforeBattle && announced_ != number) owner_.beforeBattle(number);
    announced_ = number;
}

void AutoplayRecord::begin(int number, const std::string& mode, double now) {
    inBattle = true;
    // Puts firstStartAt back to -1 and clears gaveUp and cuttingOff, which BattlePolicy would
    // otherwise still see from the previous battle.
    battle = BattleUnderWay{};
    battle.report.number = number;
    battle.report.mode = mode;
    battle.launchedAt = now;
}

void AutoplayRecord::finish(const AutoplayScreen& screen, std::ostream& out, const std::string& outcome, int kills) {
    BattleReport& r = battle.report;
    r.outcome = outcome;
    r.kills = kills;
    // saved() reads back what was written, not the live value, and gives 0 for a key with nothing
    // to read.
    r.coins = screen.saved(keys::Coins);
    r.level = screen.saved(keys::Level);
    r.totalKills = screen.saved(keys::TotalKills);
    r.vehiclesOwned = screen.savedOwnedCount(vehiclesInShop);
    r.unsaved = screen.world().store().unsavedChanges();
    r.seconds = screen.now() - battle.launchedAt;
    if (outcome == "won") ++tally.won;
    else if (outcome == "lost") ++tally.lost;
    else if (outcome == "left") ++tally.left;
    else ++tally.cutOff;
    tally.creditedKills += kills;
    trace.outcome(kills, r.coins);
    // nextNumber() is derived from the size of this vector, so each battle must be appended
    // exactly once.
    reports.push_back(r);
    inBattle = false;
    out << progressLine(r, opt_.battles) << std::endl;
    if (owner_.afterBattle) owner_.afterBattle(reports.back());
}

std::string oneDecimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string progressLine(const BattleReport& r, int battles) {
    return "battle " + std::to_string(r.number) + "/" + std::to_string(battles) + " " + r.mode + " " + r.outcome +
           ": kills " + std::to_string(r.kills) + ", coins " + std::to_string(r.coins) + ", level " +
           std::to_string(r.level) + " (total kills " + std::to_string(r.totalKills) + ", vehicles owned " +
           std::to_string(r.vehiclesOwned) + ")" + (r.unsaved.empty() ? "" : "; not saved: " + r.unsaved);
}

std::string summaryLine(const AutoplayTally& t, int battles, int coins, int level, std::uint64_t seed) {
    // Without wall time the rate is 0 rather than a division by zero; 600 simulated seconds in 4
    // give 150.0.
    double rate = t.wallSeconds > 0 ? t.simulatedSeconds / t.wallSeconds : 0;
    return "autoplay: " + std::to_string(battles) + " battles, " + std::to_string(t.won) + " won, " +
           std::to_string(t.lost) + " lost, " + std::to_string(t.left) + " left; " + std::to_string(t.creditedKills) +
           " kills; coins " + std::to_string(coins) + "; level " + std::to_string(level) + "; " +
           oneDecimal(t.simulatedSeconds) + " simulated seconds in " + oneDecimal(t.wallSeconds) + " s of wall time (" +
           oneDecimal(rate) + " simulated seconds per second); seed " + std::to_string(seed);
}
