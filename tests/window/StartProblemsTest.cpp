// The real binary where the window cannot be had, as a player meets it: no display at all, a
// display that nobody serves, no OpenGL driver. Each ends at once with exit 2 and one line
// that says what is missing and how to play headless, never running on unseen or dying on
// Xlib's report; a machine without a sound device hears one line of the game's, not the
// sound library's own; and the window that opens carries the game's icon.
#include "WindowHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ts::test::window {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every line the run wrote is the game's own.
void expectOnlyTheGamesLines(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            EXPECT_EQ(line.rfind("treadstorm: ", 0), 0u) << "a line not of the game: " << line;
        }
    }
}

// An X display number that no server answers on.
std::string unservedDisplay() {
    for (int n = 977;; ++n) {
        struct stat st {};
        if (::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0) return ":" + std::to_string(n);
    }
}

TEST(StartProblems, WithoutADisplayTheGameSaysWhatIsMissingAndExitsTwo) {
    ASSERT_TRUE(fs::exists(gameBinary())) << gameBinary();
    const std::string nowhere = unservedDisplay();
    struct Case {
        const char* name;
        const char* folder;
        std::vector<std::string> env;  // for env(1): unsetting and setting
        std::string says;
    };
    const Case cases[] = {
        {"no display variable at all",
         "no-display",
         {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR"},
         "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a display nobody serves",
         "unserved-display",
         {"-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR", "DISPLAY=" + nowhere},
         "cannot reach the display (DISPLAY=" + nowhere + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = outputDir(c.folder);
        std::vector<std::string> args = {"env"};
        args.insert(args.end(), c.env.begin(), c.env.end());
        args.insert(args.end(), {gameBinary().string(), "--store", ":memory:", "--window-frames", "600"});
        RunResult r =
            run(args, {{"ASAN_OPTIONS", windowSanitizerOptions()}}, out / "output.txt", std::chrono::seconds(30));
        ASSERT_FALSE(r.timedOut) << "the game ran on without a display";
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.says));
        EXPECT_THAT(r.output, HasSubstr("to play without a window, run: treadstorm --headless"));
        expectOnlyTheGamesLines(r.output);
    }
}

class StartProblemsInXvfb : public XvfbGameTest<> {};

TEST_F(StartProblemsInXvfb, WithoutAnOpenGlDriverTheGameNamesThePackageAndExitsTwo) {
    fs::path out = outputDir("no-opengl-driver");
    fs::create_directories(out / "no-drivers");
    // The game alone finds no driver where it looks; the X server keeps its own.
    RunResult r =
        runGameInXvfb(*xvfb_, "640x360x24", {"--store", ":memory:", "--window-frames", "600"}, {}, out / "output.txt",
                      std::chrono::seconds(60), {"env", "LIBGL_DRIVERS_PATH=" + (out / "no-drivers").string()});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("treadstorm: no usable OpenGL: "));
    EXPECT_THAT(r.output, HasSubstr("the package libgl1-mesa-dri"));
    EXPECT_THAT(r.output, HasSubstr("--headless"));
    EXPECT_THAT(r.output, Not(HasSubstr("X Error of failed request")));
}

TEST_F(StartProblemsInXvfb, WithoutASoundDeviceOneLineOfTheGamesIsAllTheTerminalHears) {
    fs::path out = outputDir("no-sound-device");
    RunResult r = runGameInXvfb(*xvfb_, "640x360x24",
                                {"--store", ":memory:", "--size", "640x360", "--msaa", "0", "--window-frames", "5"},
                                {{"TREADSTORM_ASSETS", (sourceDir() / "assets").string()},
                                 {"SDL_AUDIODRIVER", "alsa"},
                                 {"ALSA_CARD", "NoSuchCard"},
                                 {"XDG_CONFIG_HOME", (out / "config").string()}},
                                out / "output.txt", std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("treadstorm: Audio: no sound device ("));
    EXPECT_THAT(r.output, Not(HasSubstr("ALSA lib")));
    expectOnlyTheGamesLines(r.output);
}

TEST_F(StartProblemsInXvfb, TheWindowCarriesTheGamesIcon) {
    if (!findOnPath("xprop")) GTEST_SKIP() << "xprop (x11-utils) is not installed";
    fs::path out = outputDir("window-icon");
    // The window's properties as the desktop reads them, asked for while the game runs.
    const std::string ask = R"("$@" & game=$!
        for i in $(seq 200); do
          xprop -name Treadstorm _NET_WM_ICON >"$ICON_FILE" 2>/dev/null && grep -q 'Icon (' "$ICON_FILE" && break
          sleep 0.1
        done
        kill $game; wait $game; exit 0)";
    RunResult r = runGameInXvfb(*xvfb_, "640x360x24",
                                {"--store", ":memory:", "--size", "640x360", "--msaa", "0", "--max-fps", "30"},
                                {{"TREADSTORM_ASSETS", (sourceDir() / "assets").string()},
                                 {"ICON_FILE", (out / "icon.txt").string()},
                                 {"XDG_CONFIG_HOME", (out / "config").string()}},
                                out / "output.txt", std::chrono::seconds(120), {"sh", "-c", ask, "sh"});
    ASSERT_FALSE(r.timedOut) << r.output;
    std::ifstream in(out / "icon.txt");
    std::string icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(icon, HasSubstr("Icon (64 x 64):")) << r.output;
    // Drawn, not blank: solid and empty cells both.
    EXPECT_THAT(icon, HasSubstr("\u2593"));
    EXPECT_THAT(icon, HasSubstr("   "));
}

}  // namespace
}  // namespace ts::test::window
