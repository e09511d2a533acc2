// AutoplayRecord: what the automated player's run has seen and counted - the tally, one
// report per battle, the battle under way (from the menu click that launched it to its
// outcome, across a revive's reload) and the trace; beginning a battle (with the run's
// beforeBattle hook) and ending one (its progress line, then the afterBattle hook).
#pragma once

#include "host/AutoPlayer.h"
#include "host/AutoplayWatch.h"

#include <iosfwd>
#include <string>
#include <vector>

class AutoplayScreen;

// The battle under way.
struct BattleUnderWay {
    BattleReport report;
    double launchedAt = 0;     // the menu's click
    double firstStartAt = -1;  // its first START, across revive reloads (-1: not yet)
    bool gaveUp = false;       // free mode, past its limit: out of the fight, letting them come
    double gaveUpAt = 0;
    bool cuttingOff = false;  // being ended from outside the game
};

class AutoplayRecord {
public:
    AutoplayRecord(AutoPlayer& owner, const AutoplayOptions& options) : owner_(owner), opt_(options) {}

    AutoplayTally tally;
    std::vector<BattleReport> reports;
    bool inBattle = false;
    BattleUnderWay battle;
    AutoplayTrace trace;
    int vehiclesInShop = 0;  // as the menu last showed them

    // The number the next battle will have (1-based).
    int nextNumber() const { return static_cast<int>(reports.size()) + 1; }
    // Before the menu's click that launches battle `number`: the beforeBattle hook, once.
    void announce(int number);
    // The click went: battle `number` in `mode` is under way.
    void begin(int number, const std::string& mode, double now);
    // Its outcome, with what the store holds then; the progress line goes to `out`.
    void finish(const AutoplayScreen& screen, std::ostream& out, const std::string& outcome, int kills);

private:
    AutoPlayer& owner_;
    const AutoplayOptions& opt_;
    int announced_ = 0;  // the battle beforeBattle was last called for
};

// A number with one decimal, as the lines print seconds.
std::string oneDecimal(double v);
