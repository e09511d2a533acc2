// The command line's values, through the real binary: out-of-range or malformed numbers and ad
// network settings (on the command line or in TREADSTORM_ADS) are refused with a message
// naming the option and exit 2 before anything runs; the values at the edges of each range
// are taken; every error line names the game on stderr, apart from a scenario's output.
#include "support/GameProcess.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ts::test::GameProcess;

// Runs the game binary as a child process and checks it from outside, by its exit code and by what
// it leaves on stdout and stderr. The first two tests walk a table, starting one process per row
// and marking each row with SCOPED_TRACE so that a failure names it; the last test is a single
// run. Every test first asks for the binary's path and skips when it is empty, so a run without
// TS_BINARY reports skips and not failures. Each test makes its own temporary folder, which its
// processes share and which also holds any scenario files it writes.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    int exitCode;
    const char* says;  // on stderr ("" for nothing in particular)
};

TEST(CommandLine, ValuesOutOfRangeAreRefusedByNameAndTheEdgesAreTaken) {
    const std::string binary = ts::test::gameBinaryPath();
    if (binary.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    // The seed rows sit on both sides of the 64-bit limit: 18446744073709551615 is 2^64 - 1 and is
    // taken, one more is refused. For frames, 0 is taken and -5 refused. Refused rows expect exit
    // code 2, and the two accepted rows at the end expect 0.
    const Case cases[] = {
        {"negative frames",
         {"--frames", "-5"},
         {},
         2,
         "--frames: must be a whole number of frames, 0 or more, not \"-5\""},
        {"frames in words",
         {"--frames", "many"},
         {},
         2,
         "--frames: must be a whole number of frames, 0 or more, not \"many\""},
        {"a fraction of a frame", {"--frames", "1.5"}, {}, 2, "--frames: must be a whole number of frames"},
        {"negative seed",
         {"--seed", "-1", "--frames", "1"},
         {},
         2,
         "--seed: must be a whole number from 0 to 18446744073709551615, not \"-1\""},
        {"seed past 64 bits",
         {"--seed", "18446744073709551616", "--frames", "1"},
         {},
         2,
         "--seed: must be a whole number"},
        {"seed in exponent form", {"--seed", "1e3", "--frames", "1"}, {}, 2, "--seed: must be a whole number"},
        {"ads without a value",
         {"--ads", "garbage", "--frames", "1"},
         {},
         2,
         "ad network: \"garbage\" is not KEY=VALUE"},
        {"ads in the environment",
         {"--frames", "1"},
         {{"TREADSTORM_ADS", "garbage"}},
         2,
         "TREADSTORM_ADS: ad network: \"garbage\" is not KEY=VALUE"},
        {"a bad value in the environment",
         {"--frames", "1"},
         {{"TREADSTORM_ADS", "latency=0.1, rewarded=sometimes"}},
         2,
         "TREADSTORM_ADS: ad network: bad value \"sometimes\" for rewarded"},
        {"the largest seed and no frames", {"--seed", "18446744073709551615", "--frames", "0"}, {}, 0, ""},
        {"seed 0 and good ads in both places",
         {"--seed", "0", "--frames", "2", "--ads", "banner=nofill"},
         {{"TREADSTORM_ADS", "latency=0.1, interstitial=nofill"}},
         0,
         ""},
    };
    ts::test::TempFolder home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every row, so one row's options never carry over to the next; the row's own
        // arguments are appended after these.
        std::vector<std::string> args = {"--headless", "--store", ":memory:"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameProcess game(binary, args, home.path(), {c.env, std::nullopt});
        // Waits up to 60 seconds for the process; if the code differs, its stderr is added to the
        // failure message.
        EXPECT_EQ(game.finish(std::chrono::seconds(60)), c.exitCode) << game.errors();
        // An empty string is a substring of everything, so for the accepted rows this check always
        // passes and the exit code decides. Refused rows may give just the start of the message.
        EXPECT_THAT(game.errors(), HasSubstr(c.says));
        // Refused values must leave stdout empty; an accepted run may print there.
        if (c.exitCode != 0) {
            EXPECT_EQ(game.output(), "");
        }
    }
}

// Every error line the game writes names it and goes to stderr; what a scenario prints, its
// failed expectation included, is its output on stdout.
TEST(CommandLine, ErrorLinesGoToStderrNamingTheGameAndAScenariosOutputToStdout) {
    const std::string binary = ts::test::gameBinaryPath();
    if (binary.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    ts::test::TempFolder home;
    // The unnamed ofstream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. The table below calls this while it is being built, so the
    // scripts are on disk before a process starts.
    auto scenario = [&](const std::string& name, const std::string& text) {
        std::ofstream(home.path() / name) << text;
        return (home.path() / name).string();
    };
    struct StreamCase {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string out;     // all of stdout
        std::string errors;  // all of stderr
    };
    const StreamCase cases[] = {
        {"an option that does not exist",
         {"--headless", "--bogus"},
         2,
         "",
         "treadstorm: The following argument was not expected: --bogus (treadstorm --help lists the options)\n"},
        {"a value out of range",
         {"--headless", "--frames", "-5"},
         2,
         "",
         "treadstorm: --frames: must be a whole number of frames, 0 or more, not \"-5\" (treadstorm --help lists "
         "the options)\n"},
        {"a scenario step that cannot run",
         {"scenario", scenario("bad.scenario", "load Menu\nprint scene\nfly away\n")},
         2,
         "scene = Menu\n",
         "treadstorm: ERROR line 3: unknown step 'fly'\n"},
        {"a scenario's failed expectation",
         {"scenario", scenario("fails.scenario", "load Menu\nexpect scene == \"GameOver\"\n")},
         1,
         "FAIL line 2: scene = Menu, expected == \"GameOver\"\n",
         ""},
        {"a scenario file that is not there",
         {"scenario", (home.path() / "missing.scenario").string()},
         2,
         "",
         "treadstorm: ERROR line 0: " + (home.path() / "missing.scenario").string() +
             ": it cannot be read (No such file or directory)\n"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game(binary, c.args, home.path());
        EXPECT_EQ(game.finish(std::chrono::seconds(60)), c.exitCode);
        // Both streams are compared whole, not by substring, so one extra line on either of them
        // fails the row.
        EXPECT_EQ(game.output(), c.out);
        EXPECT_EQ(game.errors(), c.errors);
    }
}

TEST(CommandLine, AScenarioOnAStoreThatIsNotTheGamesIsRefused) {
    const std::string binary = ts::test::gameBinaryPath();
    if (binary.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    ts::test::TempFolder home;
    // Without TS_SOURCE_DIR the path is relative, so the test then has to be started from the top
    // of the source tree.
    const char* source = std::getenv("TS_SOURCE_DIR");
    std::string scenario = std::string(source ? source : ".") + "/tests/e2e/road_of_one_kill.scenario";
    // The temporary folder itself is given as the store: it exists, but it is a folder and not a
    // file.
    GameProcess game(binary, {"scenario", scenario, "--store", home.path().string()}, home.path());
    EXPECT_EQ(game.finish(std::chrono::seconds(60)), 2);
    EXPECT_THAT(game.errors(),
                HasSubstr("cannot use " + home.path().string() + " for the stored settings: it is a folder"));
}

}  // namespace
