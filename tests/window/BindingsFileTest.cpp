// The key bindings file: what it can change, what a bad line does (reported with its line,
// skipped, the rest still applied), and where it is looked for.
#include "platform/app/window/BindingsFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace ts::test {
namespace {

// The lookup's result is dereferenced without a check, so pass only names that boundInputFromName
// knows. The tests use it to build the inputs they expect from a parsed file.
BoundInput in(const char* name) { return *boundInputFromName(name); }

// One text goes through every section at once. Fire2 has nothing after its = and ends up with an
// empty list, which differs from leaving Fire2 out, where the default would stay.
TEST(BindingsFile, ChangesWhatItNamesAndKeepsTheRest) {
    BindingsLoad r = parseBindings(R"(
# my keys
[buttons]
Fire1 = Mouse1, leftcontrol     ; any case
Fire2 =
pause = Space, P                ; the game's names in any case
[axes]
Horizontal+ = L, Right
mouse y- = K
[mouse]
sensitivity = 0.25
invertY = TRUE
[gamepad]
deadZone = 0.1
triggerThreshold = 0.3
aimSpeed = 90
)",
                                   "bindings.ini");
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    const InputBindings& b = r.bindings;
    // A line replaces the whole default list and keeps the order written: Mouse1 first, then
    // LeftControl, though the file spells it leftcontrol.
    EXPECT_EQ(b.buttons.at("Fire1"), (std::vector<BoundInput>{in("Mouse1"), in("LeftControl")}));
    EXPECT_TRUE(b.buttons.at("Fire2").empty());  // unbound
    EXPECT_EQ(b.buttons.at("Pause"), (std::vector<BoundInput>{in("Space"), in("P")}));
    // The map's keys are case-sensitive, so an entry stored as typed would sit beside Pause and
    // leave the real button on its default.
    EXPECT_EQ(b.buttons.count("pause"), 0u);
    EXPECT_EQ(b.axes.at("Horizontal").positive, (std::vector<BoundInput>{in("L"), in("Right")}));
    EXPECT_EQ(b.axes.at("Mouse Y").negative, std::vector<BoundInput>{in("K")});
    // The two directions of an axis are set separately: the file names only Horizontal+, so the
    // negative side must still equal the default.
    EXPECT_EQ(b.axes.at("Horizontal").negative, InputBindings::defaults().axes.at("Horizontal").negative);
    EXPECT_FLOAT_EQ(b.mouseSensitivity, 0.25f);
    EXPECT_TRUE(b.invertMouseY);
    EXPECT_FLOAT_EQ(b.stickDeadZone, 0.1f);
    EXPECT_FLOAT_EQ(b.triggerThreshold, 0.3f);
    EXPECT_FLOAT_EQ(b.stickAimSpeed, 90);
}

TEST(BindingsFile, BadLinesAreReportedAndSkipped) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"[buttons]\nFire1 = Mouse9",
         "bindings.ini:2: unknown input \"Mouse9\" (a key name such as W or Escape, or Mouse1 to Mouse3); the line is "
         "skipped"},
        {"[buttons]\nFire1 Mouse1", "bindings.ini:2: expected NAME = VALUE; the line is skipped"},
        {"Fire1 = Mouse1", "bindings.ini:1: \"Fire1\" is outside any section; the line is skipped"},
        {"[keys]\nFire1 = Mouse1",
         "bindings.ini:1: unknown section [keys] (buttons, axes, mouse, gamepad); the line is skipped"},
        {"[buttons\n", "bindings.ini:1: a section name must end with ]; the line is skipped"},
        {"[axes]\nHorizontal = D",
         "bindings.ini:2: an axis entry is NAME+ or NAME-, not \"Horizontal\"; the line is skipped"},
        {"[mouse]\nsensitivity = fast",
         "bindings.ini:2: sensitivity must be a number above 0, at most 100; the line is skipped"},
        {"[mouse]\nsensitivity = 0",
         "bindings.ini:2: sensitivity must be a number above 0, at most 100; the line is skipped"},
        {"[mouse]\ninvertY = yes", "bindings.ini:2: invertY must be true or false; the line is skipped"},
        {"[gamepad]\ndeadZone = 1", "bindings.ini:2: deadZone must be a number from 0 to 0.95; the line is skipped"},
        {"[gamepad]\naimSpeed = nan",
         "bindings.ini:2: aimSpeed must be a number above 0, at most 1000; the line is skipped"},
        {"[gamepad]\nrumble = 1", "bindings.ini:2: unknown setting \"rumble\" in [gamepad]; the line is skipped"},
        {"[buttons]\n = Space", "bindings.ini:2: a name is missing before =; the line is skipped"},
        {"[buttons]\nFier1 = Space",
         "bindings.ini:2: unknown button \"Fier1\" (Fire1, Fire2, Pause); the line is skipped"},
        {"[buttons]\nJump = Space",
         "bindings.ini:2: unknown button \"Jump\" (Fire1, Fire2, Pause); the line is skipped"},
        {"\n[axes]\nHorizontl+ = D",
         "bindings.ini:3: unknown axis \"Horizontl\" (Horizontal, Vertical, Mouse X, Mouse Y); the line is skipped"},
        {"[axes]\nMouseX- = J",
         "bindings.ini:2: unknown axis \"MouseX\" (Horizontal, Vertical, Mouse X, Mouse Y); the line is skipped"},
    };
    for (const Case& c : cases) {
        BindingsLoad r = parseBindings(c.text, "bindings.ini");
        // Must be fatal, because the next line reads problems[0].
        ASSERT_EQ(r.problems.size(), 1u) << c.text;
        EXPECT_EQ(r.problems[0], c.problem);
        EXPECT_EQ(r.bindings, InputBindings::defaults()) << c.text;  // nothing half-applied
    }
}

TEST(BindingsFile, TheGoodLinesAroundABadOneStillApply) {
    BindingsLoad r =
        parseBindings("[buttons]\nFire1 = Space\nFire2 = Nope\nPause = Q\n[unknown]\nFire1 = Mouse2\n", "b.ini");
    EXPECT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.bindings.buttons.at("Fire1"),
              std::vector<BoundInput>{in("Space")});  // the unknown section's line is not taken
    // A refused value leaves the button on its default, not unbound as an empty value would.
    EXPECT_EQ(r.bindings.buttons.at("Fire2"), InputBindings::defaults().buttons.at("Fire2"));
    EXPECT_EQ(r.bindings.buttons.at("Pause"), std::vector<BoundInput>{in("Q")});
}

TEST(BindingsFile, AMissingFileMeansTheDefaults) {
    BindingsLoad r = loadBindings("/nonexistent/treadstorm/bindings.ini");
    // A missing file is no problem to report; fileFound is what tells it apart from a file that
    // changes nothing.
    EXPECT_FALSE(r.fileFound);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.bindings, InputBindings::defaults());
}

TEST(BindingsFile, ReadsAFileAndNamesItInProblems) {
    const ts::test::TempFolder dir("ts-bindings");
    std::filesystem::path file = dir / "bindings.ini";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadBindings opens it.
    std::ofstream(file) << "[buttons]\nFire1 = Space\nFire2 = ???\n";
    BindingsLoad r = loadBindings(file);
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.bindings.buttons.at("Fire1"), std::vector<BoundInput>{in("Space")});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].rfind(file.string() + ":3: ", 0), 0u) << r.problems[0];
}

TEST(BindingsFile, LivesInTheUsersConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv runs, since changing the environment may invalidate the pointer that
    // getenv returned.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(defaultBindingsPath(), std::filesystem::path("/tmp/cfg/treadstorm/bindings.ini"));
    unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset the path falls back to .config under HOME; where HOME is unset
    // too, this half is left out.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(defaultBindingsPath(), std::filesystem::path(home) / ".config/treadstorm/bindings.ini");
    }
    // Puts the variable back for later tests in this process. If it was not set at the start, the
    // unsetenv above has already restored that state. The checks before it are EXPECTs, so a
    // failed one still gets here.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace ts::test
