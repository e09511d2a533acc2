// Stored values no play can make, in a real store file the real binary runs a scenario on:
// each is read as the nearest value play can make, with one log line, and the game goes on
// sanely from it (a balance that pays, a battle that can be won); the menu's own rule for a
// "Sound" other than 0 and 1 (it does nothing) stays as it is.
#include "Reliability.h"

#include "platform/core/SqliteSettingsStore.h"
#include "support/GameProcess.h"

#include <gtest/gtest.h>

#include <map>

namespace reliability {
namespace {

using ts::test::GameProcess;

// Runs the real game binary once per table row against a settings file that holds values play
// can't produce, and judges each row by the process's exit code. A row pairs the integers to store
// with the scenario text that checks what the game made of them. For each row the test fills a new
// store, writes the scenario beside it, then starts the game on both. The store must be written
// before the game starts, since the scenarios test how values already in it are read.
struct EditedStore {
    const char* name;
    // Only the keys named here are written; any other key stays absent from the new file.
    std::map<std::string, int> stored;
    std::string scenario;  // every expectation must hold
};

// The battle in normal mode, up to its start.
const std::string kBattleStarted =
    "load Battlefield\nuntil @Canvas/StartPanel/Startbtn == active max 5\npress @Canvas/StartPanel/Startbtn\n";

TEST(StoredValuesRun, AValueNoPlayCanMakeIsReadAsTheNearestOneItCanWithOneLogLine) {
    const std::string binary = ts::test::gameBinaryPath();
    if (binary.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    // The expected numbers follow from the corrected value, not the stored one. Level 4 has a
    // target of 5 kills, so a carry of 2147483647 becomes 5 and pays 5 * 50 = 250 coins. At level
    // 999 the target is 1000, which pays 50000. Coins of -5000 count as 0, so one kill leaves 50,
    // not -4950.
    const EditedStore cases[] = {
        {"coins below 0 shown as 0",
         {{"Coins", -5000}},
         "load Menu\nexpect @Canvas/TopBar/Coins#Text == \"0\"\nexpect-log \"Stored coins -5000 are below 0: 0 is "
         "used\"\n"},
        {"coins below 0 and a battle won with one kill pay 50",
         {{"Coins", -5000}, {"normal", 1}},
         kBattleStarted + "set GameController.Enemieskilled 1\nseconds 3.5\nexpect store Coins == 50\n"
                          "expect-log \"Stored coins -5000 are below 0: 0 is used\"\n"},
        {"a level past the cap plays the cap's battle",
         {{"Level", 2147483647}, {"normal", 1}},
         kBattleStarted + "expect @Canvas/HUD/KillCounter/Count#Text == \" 0 / 1000\"\n"
                          "expect-log \"Stored level 2147483647 is past the highest level, 999: level 999 is used\"\n"},
        {"a level past the cap labels the menu's levels from the cap",
         {{"Level", 5000}},
         "load Menu\nexpect MenuManager.Levels[0].child[0]#Text == \"1000\"\n"
         "expect MenuManager.Levels[1].child[0]#Text == \"1001\"\n"
         "expect-log \"Stored level 5000 is past the highest level, 999: level 999 is used\"\n"},
        {"a level won at the cap stays there",
         {{"Level", 999}, {"normal", 1}},
         kBattleStarted + "set GameController.Enemieskilled 1000\nseconds 3.5\nexpect store Level == 999\n"
                          "expect store Coins == 50000\nexpect-no-log-start \"Stored level\"\n"},
        {"a level below 0 plays level 0",
         {{"Level", -4}, {"normal", 1}},
         kBattleStarted + "expect @Canvas/HUD/KillCounter/Count#Text == \" 0 / 1\"\n"
                          "expect-log \"Stored level -4 is below 0: level 0 is used\"\n"},
        {"carried kills past the target are the target, and pay for it",
         {{"Level", 4}, {"normal", 1}, {"Enemykilled", 2147483647}},
         kBattleStarted +
             "expect GameController.Enemieskilled == 5\nseconds 3.5\nexpect store Coins == 250\n"
             "expect store TotalKills == 5\nexpect store Enemykilled == 0\n"
             "expect-log \"Stored carried kills 2147483647 are past the battle's target of 5: 5 are used\"\n"},
        {"carried kills below 0 are none, and the battle is won by its target",
         {{"Level", 0}, {"normal", 1}, {"Enemykilled", -1000000}},
         kBattleStarted + "expect GameController.Enemieskilled == 0\nset GameController.Enemieskilled 1\nseconds 3.5\n"
                          "expect GameController.Panels[4] == active\nexpect store Coins == 50\n"
                          "expect-log \"Stored carried kills -1000000 are below 0: 0 are used\"\n"},
        {"carried kills in free mode, which has no target, are what the revive carried",
         {{"Level", 0}, {"arc", 1}, {"Enemykilled", 50}},
         "load Battlefield\nexpect GameController.Enemieskilled == 50\nexpect-no-log-start \"Stored \"\n"},
        {"a Sound other than 0 and 1 does what the menu says: nothing",
         {{"Sound", 7}, {"Music", -3}},
         "load Menu\nexpect MenuManager.Soundobj == active\nexpect MenuManager.Musicobj == active\n"
         "expect store Sound == 7\nexpect-no-log-start \"Stored \"\n"},
    };
    for (const EditedStore& c : cases) {
        // All rows fail at the same source line, so the row's name is what tells them apart.
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps coins or levels saved by one run out of the next. It is
        // declared before the game process, so it is destroyed after it.
        TempFolder home;
        const fs::path store = home.path() / "settings.db";
        {
            // The inner block destroys this store object before the game is started on the same
            // file.
            ts::SqliteSettingsStore s(store, nullptr);
            for (const auto& [key, value] : c.stored) s.setInt(key, value);
        }
        const fs::path scenario = home.path() / "edited.scenario";
        // The added line makes an engine error fail every row. It is joined straight onto the
        // text, so each scenario must end with a newline or its last step would run into this one.
        writeFile(scenario, c.scenario + "expect-no-log-start \"Engine error: \"\n");
        GameProcess game(binary, {"scenario", scenario.string(), "--store", store.string()}, home.path());
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the game's
        // output is printed only when the exit code isn't 0.
        EXPECT_EQ(game.finish(std::chrono::seconds(120)), 0) << game.output() << game.errors();
    }
}

}  // namespace
}  // namespace reliability
