// Scenario files with bad input: binary garbage, very long lines, unterminated quotes, deep
// and far-fetched references, numbers out of their field's range (arithmetic's results too),
// and a run that would pass its frame budget. Each exits 2 with the line number (never a
// crash, never a value wrapped round); against a generated scene of a Witness chain and a
// hundred nested objects.
#include "Reliability.h"

#include "common/Scenes.h"
#include "platform/app/ScenarioRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::string_literals;

// Feeds scenario scripts, mostly malformed ones, to the scenario runner inside the test process
// and checks the exit code and the text it writes. A helper runs a script string against small
// generated scenes, with a new runner for each call, so no state passes from one script to the
// next. Two tables drive most of the checks, one of bad scripts and one of scripts that exceed a
// frame budget, each expecting code 2 and an error that names the line. Plain tests beside them
// pin the opposite side: deep, extreme or long input that is valid must still succeed.
constexpr int kNestedDepth = 100;

// scenes/Menu.json: "Main" with a Witness whose Next is itself, and "N" holding N... a hundred
// deep. The other scenes of the build list are empty.
class ScenarioAssets {
public:
    // Builds the nesting from the inside out: it starts with Leaf and wraps it a hundred times, so
    // the outermost N is a scene root and the hundredth child[0] step from it lands on Leaf.
    // Main's Next pointing back at Main lets a reference repeat .Next any number of times and
    // still resolve. Count 3 and Numbers [1, 2] are the starting values the scripts below count
    // on.
    ScenarioAssets() {
        std::string nested = "{\"name\": \"Leaf\"}";
        for (int i = 0; i < kNestedDepth; ++i) nested = "{\"name\": \"N\", \"children\": [" + nested + "]}";
        writeFile(root() / "scenes/Menu.json",
                  "{\"objects\": [{\"name\": \"Main\", \"components\": [{\"type\": \"Witness\", \"Count\": 3, "
                  "\"Numbers\": [1, 2], \"Next\": \"@Main\"}]}, " +
                      nested + "]}");
        writeFile(root() / "scenes/Battlefield.json", "{\"objects\": []}");
        writeFile(root() / "scenes/GameOver.json", "{\"objects\": []}");
    }
    fs::path root() const { return dir_.path() / "assets"; }

private:
    TempFolder dir_;
};

struct Outcome {
    int code;
    std::string out;
};

// The scene files are written on the first call and shared by all later ones, which is sound while
// scripts change the loaded objects and not the files. A budget of 0 means no limit.
Outcome run(const std::string& script, std::uint64_t frameBudget = 0) {
    static ScenarioAssets assets;
    ts::HostConfig config;
    config.buildList = gameBuildList();
    config.assets = assets.root();
    config.store = ":memory:";
    config.echoLog = false;
    ts::ScenarioRunner runner(config);
    runner.setFrameBudget(frameBudget);
    std::istringstream in(script);
    std::ostringstream out;
    int code = runner.run(in, out);
    return {code, out.str()};
}

// Expects n to be 0 or more: a negative count would turn into a huge size in the cast and make
// reserve throw.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Bytes of every value, in a fixed scrambled order, with the line breaks taken out.
std::string garbage(std::size_t n) {
    std::string g;
    for (std::size_t i = 0; i < n; ++i) {
        // 131 is odd and so shares no factor with 256, which makes any 256 successive values of i
        // hit each byte once: 7, 138, 13 and so on.
        char c = static_cast<char>((i * 131 + 7) % 256);
        // A newline would split the garbage into several script lines and shift the line number
        // the tests expect. NUL and carriage return stay in.
        g += c == '\n' ? '\x01' : c;
    }
    return g;
}

struct BadScript {
    const char* name;
    std::string script;
    std::string output;  // how the output starts
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as BadScript. It
// keeps scripts of up to a megabyte out of the test listing and failure messages.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

std::vector<BadScript> badScripts() {
    // A hundred steps from the outermost N reach Leaf, which has no children, so one more step is
    // the first that cannot be followed.
    const std::string children = repeat(".child[0]", kNestedDepth);
    return {
        {"BinaryGarbage", "load Menu\n\xff\xfe\x00\x01 binary"s + garbage(4096) + "\n",
         "ERROR line 2: unknown step '\\xff\\xfe\\x00\\x01'"},
        {"NulBytesOnly", "load Menu\n" + std::string(64, '\0') + "\n", "ERROR line 2: unknown step '"},
        {"GarbageAfterAStep", "load Menu\nframes 1" + garbage(300) + "\n", "ERROR line 2: "},
        {"VeryLongUnknownStep", "load Menu\n\n" + std::string(1 << 20, 'x') + "\n", "ERROR line 3: unknown step 'xxxx"},
        {"VeryLongReference", "load Menu\nprint Witness." + std::string(1 << 20, 'F') + "\n",
         "ERROR line 2: unknown reference Witness.FFFF"},
        {"VeryLongObjectPath", "load Menu\nprint @" + repeat("A/", 200000) + "A\n",
         "ERROR line 2: unknown reference @A/A/A/"},
        {"VeryLongNumber", "load Menu\nframes " + std::string(100000, '9') + "\n",
         "ERROR line 2: frames needs a whole number"},
        {"UnterminatedQuote", "load Menu\nexpect Witness.Count == \"three\n", "ERROR line 2: unterminated quoted text"},
        {"UnterminatedVeryLongQuote", "load Menu\nprint \"" + std::string(1 << 20, 'q') + "\n",
         "ERROR line 2: unterminated quoted text"},
        {"QuoteEndingInABackslash", "load Menu\nprint \"abc\\\n", "ERROR line 2: unterminated quoted text"},
        {"UnknownEscape", "load Menu\nprint \"a\\q\"\n", "ERROR line 2: unknown escape \\q"},
        {"DeepReferencePastTheTree", "load Menu\nprint @N" + children + ".child[0]\n",
         "ERROR line 2: unknown reference @N" + children.substr(0, 100)},
        {"DeepReferenceEndingInAMissingField", "load Menu\nprint Witness" + repeat(".Next", 100000) + ".Nope\n",
         "ERROR line 2: unknown reference Witness.Next.Next"},
        {"IndexOnSomethingNotAList", "load Menu\nprint Witness.Numbers[0][0]\n", "ERROR line 2: unknown reference"},
        {"IndexPast64Bits", "load Menu\nprint Witness.Numbers[99999999999999999999]\n",
         "ERROR line 2: unknown reference Witness.Numbers[99999999999999999999]: bad index"},
        {"ChildIndexPast32Bits", "load Menu\nprint @N.child[4294967296]\n",
         "ERROR line 2: unknown reference @N.child[4294967296]: bad child index"},
        {"StepThatIsTooSmall", "dt 1e-50\n", "ERROR line 1: dt needs a positive number of seconds"},
        {"StepThatIsTooLarge", "dt 1e39\n", "ERROR line 1: dt needs a positive number of seconds"},
        {"SceneIndexPast32Bits", "load 4294967296\n", "ERROR line 1: scene index 4294967296 is not in the build list"},
        {"IntFieldPast32Bits", "load Menu\nset Witness.Count 4294967296\n",
         "ERROR line 2: set Witness.Count: expected a 32-bit int"},
        {"FloatFieldPastFloats", "load Menu\nset Witness.Speed 1e39\n",
         "ERROR line 2: set Witness.Speed: expected a number in the float range"},
        {"ArgumentPast32Bits", "load Menu\ncall Witness.Bump 4294967296\n",
         "ERROR line 2: call Witness.Bump: 4294967296 is outside the 32-bit range of an int"},
        {"AxisPastFloats", "load Menu\naxis Horizontal -1e39\n", "ERROR line 2: axis needs a number"},
        {"SeedPast64Bits", "seed 99999999999999999999\n", "ERROR line 1: seed needs an integer"},
        {"SecondsPastAnyCount", "load Menu\nseconds 1e300\n", "ERROR line 2: "},
        {"UntilWaitingPastFloats", "load Menu\nuntil Witness.Count == 4 max 1e39\n", "ERROR line 2: usage: until"},
        {"ArithmeticPastDoubles", "let a 1e308 * 1e308\n", "ERROR line 1: arithmetic: the result is too large"},
        {"ArithmeticResultPast32Bits", "load Menu\nlet a 2147483647 + 1\nset Witness.Count $a\n",
         "ERROR line 3: set Witness.Count: expected a 32-bit int"},
        {"PositionPastFloats", "load Menu\nset @Main.position 0 1e39 0\n",
         "ERROR line 2: set @Main.position: X Y Z must be numbers in the float range"},
        {"ExpectArithmeticOnATextValue", "load Menu\nexpect Witness.Count == \"3\" + 1\n",
         "ERROR line 2: arithmetic takes numbers"},
    };
}

// The instantiated cases are named Table/ScenarioBadInput, so the plain tests below that use the
// same suite name form a separate suite and do not use this fixture.
class ScenarioBadInput : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScenarioBadInput, ExitsTwoWithTheLineNumber) {
    const BadScript& c = GetParam();
    Outcome r = run(c.script);
    EXPECT_EQ(r.code, 2) << r.out.substr(0, 300);
    // Keeps at least 300 characters, and more if the expected start is longer, so the comparison
    // has all it needs while a failure does not print a huge message.
    EXPECT_THAT(r.out.substr(0, std::max<std::size_t>(c.output.size(), 300)), StartsWith(c.output));
    // The single newline shows two things: the steps before the bad one print nothing, and the run
    // stops at the first error without reporting further lines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line, the error";
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ScenarioBadInput, ::testing::ValuesIn(badScripts()),
                         [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

// The counterpart of the deep failures in the table: a hundred thousand .Next steps circle on Main
// and read its Count of 3, and 99 + 1 child steps arrive at Leaf. It would catch a length limit,
// or a lookup that recursed until the stack ran out.
TEST(ScenarioBadInput, DeepReferencesThatExistAreFollowed) {
    Outcome r = run("load Menu\nprint Witness" + repeat(".Next", 100000) + ".Count\nprint @N" +
                    repeat(".child[0]", kNestedDepth - 1) + ".child[0]\n");
    EXPECT_EQ(r.code, 0) << r.out.substr(0, 300);
    EXPECT_THAT(r.out, HasSubstr(".Next.Count = 3\n"));
    EXPECT_THAT(r.out, HasSubstr(".child[0] = active\n"));
}

// Takes the limits themselves, not one past them. The Bump adds 2147483647 to a Count of
// -2147483648, which gives -1 and stays in range; -3.4e38 is just inside float, and the seed is
// the lowest 64-bit integer.
TEST(ScenarioBadInput, ValuesAtTheEdgesOfTheirRangeAreTaken) {
    Outcome r =
        run("load Menu\nset Witness.Count 2147483647\nexpect Witness.Count == 2147483647\n"
            "set Witness.Count -2147483648\nexpect Witness.Count == -2147483648\n"
            "set Witness.Speed -3.4e38\nexpect Witness.Speed < -3e38\ncall Witness.Bump 2147483647\n"
            "dt 1e-30\nframes 1\nseed -9223372036854775808\n");
    EXPECT_EQ(r.code, 0) << r.out;
}

// The sum comes to 200000, and 200000 - 199997 = 3 is the Count the scene starts with, so a lost
// or repeated term would fail the expectation. Evaluating one term per nested call could exhaust
// the stack at this length.
TEST(ScenarioBadInput, AVeryLongSumIsWorkedOutWithoutDepth) {
    Outcome r = run("load Menu\nlet a 0" + repeat(" + 1", 200000) + "\nexpect Witness.Count == $a - 199997\n");
    EXPECT_EQ(r.code, 0) << r.out.substr(0, 300);
}

// Differs from the whole number 4294967296 in the table, which ends the run with code 2: here the
// call is logged as an engine error, Count stays 3 and the script goes on. A fraction that fits is
// cut toward zero, so 2.75 adds 2 and Count becomes 5.
TEST(ScenarioBadInput, AFractionTooLargeForAnIntegerOperationIsAnEngineErrorNotAWrappedValue) {
    Outcome r =
        run("load Menu\ncall Witness.Bump 3000000000.5\ncall Witness.Bump -1e30\nexpect Witness.Count == 3\n"
            "expect-log-start \"Engine error: \"\ncall Witness.Bump 2.75\nexpect Witness.Count == 5\n");
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(ScenarioBadInput, ABinaryFileGivenToTheCommandExitsTwo) {
    TempFolder dir;
    fs::path file = dir.path() / "garbage.scenario";
    writeFile(file,
              "\x7f"
              "ELF\x02\x01\x01" +
                  garbage(20000));
    std::ostringstream out, errors;
    // Goes through the entry point that opens a file by path; here the error arrives on the
    // separate errors stream, not among the normal output.
    EXPECT_EQ(ts::runScenarioFile(ts::HostConfig::forScenes(gameBuildList()), file.string(), "", out, errors), 2);
    EXPECT_THAT(errors.str(), StartsWith("ERROR line 1: "));
}

struct BudgetCase {
    const char* name;
    std::string script;
    std::string output;
};

// Same purpose as for BadScript: shows the case by name instead of its script.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class ScenarioFrameBudget : public ::testing::TestWithParam<BudgetCase> {};

// With a budget of 100 frames (the loads take two each).
TEST_P(ScenarioFrameBudget, StopsTheRunWithTheLineThatWouldPassIt) {
    const BudgetCase& c = GetParam();
    // The budget covers the whole run, not a single step, so the frames of earlier lines count
    // toward the 100.
    Outcome r = run(c.script, 100);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_THAT(r.out, StartsWith(c.output));
}

INSTANTIATE_TEST_SUITE_P(
    Budget, ScenarioFrameBudget,
    ::testing::Values(
        BudgetCase{"Frames", "load Menu\nframes 50\nframes 60\n",
                   "ERROR line 3: 60 frames would run past the frame budget of 100 frames"},
        BudgetCase{"HugeFrames", "frames 9223372036854775807\n",
                   "ERROR line 1: 9223372036854775807 frames would run past the frame budget of 100 frames"},
        BudgetCase{"Seconds", "load Menu\nseconds 1\nseconds 1\n",
                   "ERROR line 3: 60 frames would run past the frame budget"},
        BudgetCase{"Until", "load Menu\nuntil Witness.Count == 4 max 1000\n",
                   "ERROR line 2: the frame budget of 100 frames is spent"},
        BudgetCase{"Taps", "load Menu\n" + repeat("tap Fire2\n", 60),
                   "ERROR line 51: the frame budget of 100 frames is spent"},
        BudgetCase{"Loads", repeat("load Menu\n", 60), "ERROR line 51: the frame budget of 100 frames is spent"}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// A budget that is not reached must leave no trace: the script stays well below 100 frames, and
// its output has to match the unlimited run character for character, including the frame number it
// prints.
TEST(ScenarioFrameBudget, ARunWithinItsBudgetRunsAsWithout) {
    const std::string script = "load Menu\nframes 40\ncall Witness.Bump 2\nexpect Witness.Count == 5\nprint frame\n";
    Outcome limited = run(script, 100);
    Outcome free = run(script);
    EXPECT_EQ(limited.code, 0) << limited.out;
    EXPECT_EQ(limited.out, free.out);
    EXPECT_THAT(limited.out, HasSubstr("frame = 43\n"));
}

}  // namespace
}  // namespace reliability
