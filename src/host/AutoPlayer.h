// The automated player: plays N battles of the real game headless, as a player would - the
// real menu's buttons (privacy prompt, shop, modes in turn, reward offers), the battle's
// buttons (start, revive, the ways out) and the virtual input package for driving, aiming and
// firing. It finds the screens' widgets by path, and reads the game's own components
// (MenuManager, GameController, Tank) and the stored settings through the key table. One
// progress line per battle, and a summary at the end. Part of the game's host; its parts:
// MenuPolicy, BattlePolicy, the pilots (SteadyPilot, HumanPilot), AutoplayScreen (what it
// sees and touches), AutoplayWatch (what it observes beside its decisions), AutoplayRecord.
#pragma once

#include "platform/app/GameHost.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

struct AutoplayOptions {
    int battles = 1;
    // Simulated real seconds one battle may take, from its scene load to its outcome; past
    // it the player leaves through the pause menu.
    float battleLimit = 240;
    // Seconds of free-mode fighting before the player gives up (free mode has no goal).
    float freeModeLimit = 40;
    // Seconds a menu or revive video may take before the player stops waiting for it.
    float videoPatience = 8;
    // Where "Engine error: " lines are echoed as they are written (nullptr: nowhere).
    std::ostream* errors = nullptr;
    // "normal", "time" or "free": every battle in that mode; empty: the three in turn.
    std::string onlyMode;
    // False: straight from the menu into battle with the vehicle already selected - no
    // shopping, no menu videos - and every revive declined: battles measured as played.
    bool extras = true;
    // True: a tank is fought as a person would (HumanPilot: late, wandering aim, the trigger on
    // the reticle's colour) instead of with a steady aim at the nearest enemy.
    bool humanLike = false;
};

// One battle as the player saw it, once its outcome was stored.
struct BattleReport {
    int number = 0;        // 1-based
    std::string mode;      // "normal", "time" or "free"
    std::string outcome;   // "won", "lost", or "left" (through the pause menu: nothing credited)
    int kills = 0;         // what this outcome credited
    int revivesTaken = 0;  // granted revives within this battle
    // Read back from the store after the outcome: what the next run would start with.
    int coins = 0;
    int level = 0;
    int totalKills = 0;
    int vehiclesOwned = 0;
    std::string unsaved;  // the changes the store had not saved then, KEY=VALUE ("" when none)
    double seconds = 0;   // simulated seconds from the battle's scene load to its outcome
};

// What the player counted over the run, from its own observations.
struct AutoplayTally {
    int won = 0, lost = 0, left = 0;
    int cutOff = 0;                       // battles that had to be ended from outside the game
    long long creditedKills = 0;          // the kills the outcomes showed
    int coinOffers = 0, levelOffers = 0;  // menu videos asked for
    int coinRewards = 0;                  // menu coin videos whose reward reached the store
    int levelRewards = 0;                 // menu level videos whose reward reached the store
    int purchases = 0;
    long long spent = 0;  // coins paid in the shop
    int revivesGranted = 0;
    int advertsClosed = 0;  // interstitials the player closed with their close control
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    int engineErrors = 0;
    std::vector<std::string> firstEngineErrors;  // up to a few, for the message
    std::uint64_t traceHash = 0;                 // of every battle frame the player saw: same seed, same hash
};

class AutoPlayer {
public:
    AutoPlayer(ts::GameHost& host, AutoplayOptions options);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Just before the player leaves the menu for battle `number` (1-based).
    std::function<void(int number)> beforeBattle;
    // After each battle's progress line, with the store already holding its outcome.
    std::function<void(const BattleReport&)> afterBattle;

    // Starts the game on its first scene and plays the battles; progress lines and the
    // summary go to `out`. 0 when every battle ended inside the game; 1 when one had to be
    // cut off; 2 when a screen could not be driven (its message on `out`); 3 (kExitNotSaved)
    // when the store could not save what the run changed (said on `out`).
    int run(std::ostream& out);

    const AutoplayTally& tally() const;
    const std::vector<BattleReport>& reports() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `treadstorm --headless --autoplay N`: a host on `config` (whose log settings decide what
// reaches the terminal beside the progress; interstitials paced as on a phone) and N battles.
int runAutoplay(ts::HostConfig config, int battles, std::ostream& out);

// The progress line of one battle and the closing summary, as printed.
std::string progressLine(const BattleReport& r, int battles);
std::string summaryLine(const AutoplayTally& t, int battles, int coins, int level, std::uint64_t seed);
