// The scenario runner against a small fixture scene: every step and expression form, the three
// exit codes with line numbers, quoting and escapes, `let` and `$NAME`, arithmetic, placing an
// object, `until` timing out, and the windows of the log expectations.
#include "platform/app/ScenarioRunner.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace ts;

namespace {

// Feeds short scenario scripts to a ScenarioRunner and compares the exit code and the printed
// text: 0 for a run that holds, 1 for a failed expectation, 2 for a step that cannot be carried
// out. Gadget is the component the scripts work on: they read and set what describe() names, call
// what TS_REGISTER lists, and see input through the values update() stores. run() builds a new
// runner and configuration for each script, so no case depends on what another left behind. The
// case table looks for a piece of the output, while the usage, stream and missing-file tests
// compare it whole.
class Gadget : public Component {
    TS_COMPONENT(Gadget)
    int count = 0;
    float ratio = 0;
    bool flag = false;
    std::string title;
    std::vector<int> values;
    Ref<Text> label;
    Ref<GameObject> panel;
    std::vector<Ref<GameObject>> others;
    // A script reads 7 straight after loading, the same as this initial value, whereas `count`
    // starts at 0 here and reads 3 in the Menu scene.
    int secret = 7;
    float heldAxis = 0;
    bool fired = false;
    // The quoted names are what a script writes after "Gadget.", so renaming one breaks the
    // scripts that use it. Those given through f.state() can be read and set by a script just like
    // the others.
    void describe(Fields& f) override {
        f("count", count);
        f("ratio", ratio);
        f("flag", flag);
        f("title", title);
        f("values", values);
        f("label", label);
        f("panel", panel);
        f("others", others);
        f.state("secret", secret);
        f.state("heldAxis", heldAxis);
        f.state("fired", fired);
    }
    // Input reaches the fields only when a frame runs, which is why the scripts put `frames 1`
    // between an `axis` or `hold` step and the expectation on it.
    void update() override {
        Input& in = world().service<Input>();
        heldAxis = in.getAxis("Horizontal");
        // Latches: nothing here sets it back, so `fired` stays true after the button is released,
        // while `heldAxis` follows the axis and returns to 0.
        if (in.getButton("Fire1")) fired = true;
        // Reported through the log and not a field, so the `tap` case can check the key press with
        // expect-log.
        if (in.getKeyDown(Key::Q)) world().log().write("Q down");
    }
    // Adds to the current value: `call Gadget.Bump 4` takes the scene's 3 to 7. Loading the scene
    // again brings back 3.
    void Bump(int by) { count += by; }
    // Gives the log cases a line of their own choosing. After "say one" a `log` step prints it and
    // closes the window, so expect-no-log "say one" then holds. An expectation does not close the
    // window: expect-log "say two" and expect-log-start "say t" both match the same line.
    void Say(std::string what) { world().log().write("say " + what); }
    void Open() { panel->setActive(true); }
    // The method is named by a string, so the compiler will not notice if Tock is renamed and this
    // call is not.
    void Tick() { invoke("Tock", 1); }
    void Tock() { world().log().write("tock"); }
};
// A script's `call` finds an operation by the text given here. The method's parameter decides what
// the argument becomes: a whole number for Bump, a string for Say.
TS_REGISTER(Gadget, Component) {
    ops("Bump", &Gadget::Bump);
    ops("Say", &Gadget::Say);
    ops("Open", &Gadget::Open);
    ops("Tick", &Gadget::Tick);
    ops("Tock", &Gadget::Tock);
}

// The fixture's scenes, by build index, as a game's host would give them.
const std::vector<SceneEntry> kFixtureScenes = {
    {"Menu", "scenes/Menu.json"}, {"Battlefield", "scenes/Battlefield.json"}, {"GameOver", "scenes/GameOver.json"}};

struct Result {
    int code;
    // Holds error lines as well as printed values, since run() uses the form of the runner that
    // takes a single output stream.
    std::string out;
};

Result run(const std::string& text) {
    HostConfig config;
    config.buildList = kFixtureScenes;
    // The fixture folder is found from TS_SOURCE_DIR in the environment, or else from the working
    // directory, which then has to be the root of the source tree.
    config.assets = std::filesystem::path(std::getenv("TS_SOURCE_DIR") ? std::getenv("TS_SOURCE_DIR") : ".") /
                    "tests/platform/app/fixtures/assets";
    // SQLite's name for a database held in memory, so a case starts with no stored values. The
    // "let arithmetic" case needs that: it expects Coins to be absent.
    config.store = ":memory:";
    config.echoLog = false;
    ScenarioRunner runner(config);
    std::istringstream in(text);
    std::ostringstream out;
    int code = runner.run(in, out);
    return {code, out.str()};
}

struct Case {
    const char* name;
    const char* script;
    // A comparison that can be made but does not hold gives 1, as does an `until` that runs out of
    // time. One that cannot be made, such as a text with `<`, gives 2.
    int code;
    const char* output;  // a piece the output must contain ("" for none)
};

// Keeps failure messages to the name and the expected code, since the scripts are long.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (exit " << c.code << ")"; }

}  // namespace

class ScenarioSteps : public ::testing::TestWithParam<Case> {};

// The whole output goes into the failure message, because the runner's own FAIL or ERROR line
// usually tells which step went wrong.
TEST_P(ScenarioSteps, RunsAsSpecified) {
    const Case& c = GetParam();
    Result r = run(c.script);
    EXPECT_EQ(r.code, c.code) << r.out;
    // An empty `output` passes by itself, as find("") returns 0; for such cases the exit code
    // carries the whole check.
    EXPECT_NE(r.out.find(c.output), std::string::npos) << "output was:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ScenarioSteps,
    ::testing::Values(
        Case{"fields", "load Menu\nprint Gadget.count\nprint Gadget.ratio\nprint Gadget.flag\nprint Gadget.title\n", 0,
             "Gadget.count = 3\nGadget.ratio = 0.8\nGadget.flag = true\nGadget.title = hello world\n"},
        Case{"lists", "load Menu\nprint Gadget.values[1]\nprint Gadget.values.length\nprint Gadget.others[1]\n", 0,
             "Gadget.values[1] = 20\nGadget.values.length = 3\nGadget.others[1] = empty\n"},
        Case{"widgets", "load 0\nprint Gadget.label\nprint @Canvas/Bar#Slider\nprint @Canvas/Fill#Image\n", 0,
             "Gadget.label = \"line one\\nline \\\"two\\\"\"\n@Canvas/Bar#Slider = 0.25\n@Canvas/Fill#Image = 0.5\n"},
        Case{"objects",
             "load Menu\nprint Gadget.panel\nprint @Canvas\nprint @Canvas.child[0]#Text\nprint @Game#Gadget\n", 0,
             "Gadget.panel = inactive\n@Canvas = active\n@Canvas.child[0]#Text = \"line one"},
        Case{"positions", "load Menu\nprint @Game.position\nprint Gadget.position.y\nprint @Game.rotation\n", 0,
             "@Game.position = (1, 2, 3)\nGadget.position.y = 2\n@Game.rotation = (0, 0, 0)\n"},
        Case{"clock", "dt 0.5\nload Menu\nframes 2\nprint frame\nprint time\nprint timescale\nprint scene\n", 0,
             "frame = 4\ntime = 2\ntimescale = 1\nscene = Menu\n"},
        Case{"seconds", "dt 0.1\nload Menu\nseconds 0.25\nprint frame\n", 0, "frame = 5\n"},
        Case{"store",
             "store set Coins 40\nprint store Coins\nprint store Nothing\nstore clear\nexpect store Coins == absent\n",
             0, "store Coins = 40\nstore Nothing = absent\n"},
        Case{"count", "load Menu\nexpect count Gadget == 1\nexpect count Text == 1\n", 0, ""},
        Case{"state fields", "load Menu\nexpect Gadget.secret == 7\nset Gadget.secret 9\nexpect Gadget.secret == 9\n",
             0, ""},
        Case{"set",
             "load Menu\nset Gadget.title \"a b\"\nset Gadget.flag false\nset Gadget.ratio 1.5\nprint "
             "Gadget.title\nprint Gadget.flag\nprint Gadget.ratio\n",
             0, "Gadget.title = a b\nGadget.flag = false\nGadget.ratio = 1.5\n"},
        Case{"call with argument",
             "load Menu\ncall Gadget.Bump 4\nexpect Gadget.count == 7\ncall @Game#Gadget.Say \"hi there\"\nexpect-log "
             "\"say hi there\"\n",
             0, ""},
        Case{"press", "load Menu\npress @Canvas/Go\nexpect Gadget.count == 8\n", 0, ""},
        Case{"press inactive", "load Menu\npress @Canvas/Hidden\n", 2, "ERROR line 2: press @Canvas/Hidden"},
        Case{"press no button", "load Menu\npress @Canvas/Label\n", 2, "ERROR line 2: press @Canvas/Label"},
        Case{"let",
             "load Menu\nlet c Gadget.count\ncall Gadget.Bump 1\nexpect Gadget.count != $c\nlet t Gadget.label\nexpect "
             "Gadget.label == $t\n",
             0, ""},
        Case{"numbers compare within 1e-4",
             "load Menu\nexpect Gadget.ratio == 0.80005\nexpect Gadget.ratio < 1\nexpect Gadget.count >= 3\n", 0, ""},
        Case{"text compare",
             "load Menu\nexpect @Canvas/Label#Text == \"line one\\nline \\\"two\\\"\"\nexpect Gadget.title == \"hello "
             "world\"\n",
             0, ""},
        Case{"failed expect", "load Menu\n\n# comment\nexpect Gadget.count == 4\nprint Gadget.count\n", 1,
             "FAIL line 4: Gadget.count = 3, expected == 4\n"},
        Case{"failed text expect", "load Menu\nexpect Gadget.label == \"nope\"\n", 1,
             "FAIL line 2: Gadget.label = \"line one"},
        Case{"ordering needs numbers", "load Menu\nexpect Gadget.title < 3\n", 2, "ERROR line 2:"},
        Case{"unknown comparison", "load Menu\nexpect Gadget.count =< 3\n", 2, "ERROR line 2: unknown comparison =<\n"},
        Case{"unknown comparison before arithmetic", "load Menu\nexpect Gadget.count <> 1 + x\n", 2,
             "ERROR line 2: unknown comparison <>\n"},
        Case{"unknown step", "load Menu\n\nfly away\n", 2, "ERROR line 3: unknown step 'fly'"},
        Case{"unknown reference", "load Menu\nprint Gadget.nothing\n", 2,
             "ERROR line 2: unknown reference Gadget.nothing"},
        Case{"unknown type", "load Menu\nprint Nobody.x\n", 2, "ERROR line 2: unknown reference"},
        Case{"bad quote", "print \"open\n", 2, "ERROR line 1: unterminated"},
        Case{"comments and blanks", "  # nothing\n\nload Menu # trailing\nprint Gadget.title\n", 0,
             "Gadget.title = hello world"},
        Case{"until holds", "load Menu\ncall Gadget.Tick\nuntil Gadget.panel == inactive\nlog\n", 0, ""},
        Case{"until times out", "load Menu\nuntil Gadget.count == 99 max 0.5\n", 1,
             "FAIL line 2: Gadget.count = 3, expected == 99 within 0.5 seconds"},
        Case{"axis and hold",
             "load Menu\naxis Horizontal 0.5\nhold Fire1\nframes 1\nexpect Gadget.heldAxis == 0.5\nexpect Gadget.fired "
             "== true\nrelease Fire1\naxis Horizontal 0\nframes 1\nexpect Gadget.heldAxis == 0\n",
             0, ""},
        Case{"tap key", "load Menu\ntap Q\nexpect-log \"Q down\"\n", 0, ""},
        Case{"log windows",
             "load Menu\ncall Gadget.Say \"one\"\nlog\nexpect-no-log \"say one\"\ncall Gadget.Say \"two\"\nexpect-log "
             "\"say two\"\nexpect-log-start \"say t\"\nexpect-no-log-start \"Engine error: \"\n",
             0, "log: say one\n"},
        Case{"expect-log fails", "load Menu\nexpect-log \"never written\"\n", 1, "FAIL line 2: expect-log"},
        Case{"load again reloads",
             "load Menu\ncall Gadget.Bump 1\nload Menu\nexpect Gadget.count == 3\nload Battlefield\nexpect "
             "Gadget.count == 100\nexpect scene == Battlefield\n",
             0, ""},
        Case{"unknown scene", "load Nowhere\n", 2, "ERROR line 1:"},
        Case{"ads step", "ads rewarded nofill\nads rewarded sometimes\n", 2, "ERROR line 2: ads rewarded sometimes"},
        // Arithmetic in let and in an expect's value: * and / before + and -, left to right.
        Case{"let arithmetic",
             "load Menu\nlet a Gadget.count + 2\nlet b $a * 3 - 1 / 2\nexpect Gadget.ratio == $b - 13.7\nlet n "
             "4\nexpect Gadget.count < $n\nlet s store Coins + 1\n",
             2, "ERROR line 7: arithmetic takes numbers, not absent"},
        Case{"expect arithmetic",
             "load Menu\nexpect Gadget.count == 9 - 2 * 3\nexpect Gadget.count > 12 / 4 - 0.5\nlet c "
             "Gadget.count\nexpect Gadget.count != $c + 1\nexpect Gadget.count == $c * 1\n",
             0, ""},
        Case{"expect arithmetic fails with the computed value", "load Menu\nexpect Gadget.count == 2 * 2\n", 1,
             "FAIL line 2: Gadget.count = 3, expected == 4\n"},
        Case{"let keeps the result",
             "load Menu\nlet h 7 / 2\nlet i 1 - 3\nexpect Gadget.count == $h - 0.5\nexpect Gadget.count == $i + 5\n", 0,
             ""},
        Case{"division by zero", "let z 1 / 0\n", 2, "ERROR line 1: arithmetic: division by zero"},
        Case{"arithmetic on a text", "load Menu\nlet t Gadget.title + 1\n", 2,
             "ERROR line 2: arithmetic takes numbers"},
        Case{"arithmetic on a word", "load Menu\nexpect Gadget.count == 1 + x\n", 2,
             "ERROR line 2: arithmetic takes numbers, not x"},
        Case{"dangling operator", "let a 1 +\n", 2, "ERROR line 1: arithmetic: an operator needs a number after it"},
        Case{"missing operator", "let a 1 2 3\n", 2, "ERROR line 1: arithmetic: expected + - * or /, not 2"},
        Case{"unknown name in arithmetic", "let a $nobody + 1\n", 2, "ERROR line 1: unknown name $nobody"},
        // Placing an object.
        Case{"set position",
             "load Menu\nset @Game.position 4 5.5 -6\nprint @Game.position\nlet x @Game.position.x + 1\nset "
             "Gadget.position $x 0 0\nexpect @Game.position.x == 5\nexpect Gadget.position.z == 0\n",
             0, "@Game.position = (4, 5.5, -6)\n"},
        Case{"set position of a child is in the world",
             "load Menu\nprint @Game/Arm.position\nset @Game/Arm.position 0 0 0\nprint @Game/Arm.position\nexpect "
             "@Game.position.x == 1\n",
             0, "@Game/Arm.position = (2, 2, 3)\n@Game/Arm.position = (0, 0, 0)\n"},
        Case{"set position needs three numbers", "load Menu\nset @Game.position 1 2\n", 2,
             "ERROR line 2: usage: set REF.position X Y Z"},
        Case{"set position needs numbers", "load Menu\nset @Game.position 1 2 far\n", 2,
             "ERROR line 2: set @Game.position: X Y Z must be numbers in the float range"},
        Case{"set position of nothing", "load Menu\nset @Nowhere.position 1 2 3\n", 2,
             "ERROR line 2: unknown reference @Nowhere"}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and the
        // names must differ. "numbers compare within 1e-4" becomes "numbers_compare_within_1e_4",
        // so two names that differ only in punctuation would clash.
        std::string n = info.param.name;
        // Taken by reference so the change lands in `n`. The cast matters because isalnum is
        // undefined for a negative char.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// No scene is loaded here, so these lines also show that the form of a step is checked before its
// names are looked up: `call Gadget` gets the usage and not an unknown reference.
TEST(ScenarioUsage, AStepWrittenWronglyIsRefusedWithHowItIsWritten) {
    struct Misuse {
        const char* line;
        // Only the part after "usage: ". Related steps may share one text: a wrong
        // expect-no-log-start is answered with the usage of expect-log.
        const char* usage;
    };
    // The range-for keeps the temporary vector alive until the loop ends.
    for (const Misuse& m : std::vector<Misuse>{
             {"dt", "dt SECONDS"},
             {"seed 1 2", "seed N"},
             {"store wipe", "store clear | store set KEY INT"},
             {"store set Coins", "store clear | store set KEY INT"},
             {"load", "load SCENE"},
             {"frames", "frames N"},
             {"seconds 1 2", "seconds S"},
             {"until Gadget.count ==", "until EXPR OP VALUE [max S]"},
             {"until Gadget.count == 3 within 2", "until EXPR OP VALUE [max S]"},
             {"press", "press REF"},
             {"call", "call REF.OPERATION [ARG]"},
             {"call Gadget", "call REF.OPERATION [ARG]"},
             {"set Gadget.count", "set REF VALUE"},
             {"set Gadget.position 1", "set REF.position X Y Z"},
             {"let x", "let NAME EXPR"},
             {"axis Horizontal", "axis NAME VALUE"},
             {"hold", "hold NAME"},
             {"release A B", "release NAME"},
             {"tap", "tap NAME"},
             {"ads rewarded", "ads KEY VALUE"},
             {"print", "print EXPR"},
             {"expect Gadget.count ==", "expect EXPR OP VALUE"},
             {"log now", "log"},
             {"expect-log", "expect-log TEXT"},
             {"expect-no-log-start a b", "expect-log TEXT"},
         }) {
        Result r = run(std::string(m.line) + "\n");
        EXPECT_EQ(r.code, 2) << m.line;
        // Compared whole, so a second message or any stray output also fails.
        EXPECT_EQ(r.out, std::string("ERROR line 1: usage: ") + m.usage + "\n") << m.line;
    }
}

// What the steps print and a failed expectation are the run's output; a step that cannot be
// carried out is an error, apart from it.
TEST(ScenarioStreams, PrintsAndFailuresAreOutputAndAStepThatCannotRunIsAnError) {
    // Separate expectations for the two streams; run() cannot serve here because it gathers both
    // into one string.
    struct StreamCase {
        const char* script;
        int code;
        const char* out;
        const char* errors;
    };
    const StreamCase cases[] = {
        {"load Menu\nprint Gadget.count\nfly away\n", 2, "Gadget.count = 3\n", "ERROR line 3: unknown step 'fly'\n"},
        {"load Menu\nprint Gadget.count\nexpect Gadget.count == 4\n", 1,
         "Gadget.count = 3\nFAIL line 3: Gadget.count = 3, expected == 4\n", ""},
        {"load Menu\nexpect Gadget.count == 3\n", 0, "", ""},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.script);
        HostConfig config;
        config.buildList = kFixtureScenes;
        config.assets = std::filesystem::path(std::getenv("TS_SOURCE_DIR") ? std::getenv("TS_SOURCE_DIR") : ".") /
                        "tests/platform/app/fixtures/assets";
        config.store = ":memory:";
        config.echoLog = false;
        ScenarioRunner runner(config);
        std::istringstream in(c.script);
        std::ostringstream out, errors;
        // With a third argument the ERROR lines go to `errors`, while FAIL lines stay in `out` as
        // a result of the run.
        EXPECT_EQ(runner.run(in, out, errors), c.code);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(errors.str(), c.errors);
    }
}

TEST(ScenarioFile, MissingFileExitsTwoWithAnErrorLine) {
    std::ostringstream out, errors;
    EXPECT_EQ(runScenarioFile(HostConfig::forScenes(kFixtureScenes), "/nonexistent/x.scenario", "", out, errors), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str(), "ERROR line 0: /nonexistent/x.scenario: it cannot be read (No such file or directory)\n");
}
