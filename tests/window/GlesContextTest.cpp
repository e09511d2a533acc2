// The renderer on an OpenGL ES 3.0 context, as on a phone: the menu and a battle drawn with
// --gles match the desktop profile's frames within a small tolerance (the same shaders,
// compiled as GLSL ES), and the game takes the ES context by itself when the desktop one
// cannot be had. Both runs print their frame times, and neither makes a call the driver
// refuses.
#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

class GlesContext : public XvfbGameTest<> {
protected:
    RunResult play(const fs::path& out, std::vector<std::string> extra,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
        std::vector<std::string> args = {"--store",          ":memory:",   "--seed",        "1", "--size",
                                         "800x450",          "--no-vsync", "--msaa",        "0", "--fixed-step",
                                         "--screenshot-dir", out.string(), "--window-stats"};
        args.insert(args.end(), extra.begin(), extra.end());
        env.emplace_back("TREADSTORM_ASSETS", (sourceDir() / "assets").string());
        env.emplace_back("XDG_CONFIG_HOME", (out / "config").string());
        RunResult r = runGameInXvfb(*xvfb_, "800x450x24", args, env, out / "output.txt");
        EXPECT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r;
    }
};

// The share of pixels that differ by more than `threshold` in some channel.
double shareDiffering(const Picture& a, const Picture& b, int threshold) {
    std::size_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            Pixel p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) > threshold || std::abs(p.g - q.g) > threshold || std::abs(p.b - q.b) > threshold)
                ++n;
        }
    return static_cast<double>(n) / (static_cast<double>(a.width()) * a.height());
}

std::string statsLine(const std::string& output) {
    std::size_t at = output.find("window: ");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(GlesContext, DrawsTheMenuAndABattleAsTheDesktopProfileDoes) {
    fs::path desktopOut = outputDir("gles-desktop"), esOut = outputDir("gles-es");
    const std::string events = (fixtures() / "same_picture.events").string();
    // Mesa's debug output names every call the context refuses: there must be none.
    RunResult desktop = play(desktopOut, {"--events", events}, {{"MESA_DEBUG", "1"}});
    RunResult es = play(esOut, {"--events", events, "--gles"}, {{"MESA_DEBUG", "1"}});
    EXPECT_EQ(desktop.output.find("Mesa: User error"), std::string::npos) << desktop.output;
    EXPECT_EQ(es.output.find("Mesa: User error"), std::string::npos) << es.output;

    // Each says which context it drew on, in its log and with its frame times.
    EXPECT_EQ(desktop.log.find("Window: OpenGL ES"), std::string::npos) << desktop.log;
    EXPECT_NE(es.log.find("Window: OpenGL ES 3."), std::string::npos) << es.log;
    std::string desktopStats = statsLine(desktop.output), esStats = statsLine(es.output);
    EXPECT_NE(esStats.find("; context OpenGL ES 3."), std::string::npos) << es.output;
    EXPECT_NE(desktopStats.find("; context "), std::string::npos) << desktop.output;
    std::cout << "desktop " << desktopStats << "\nES      " << esStats << "\n";

    for (const char* name : {"menu", "battle-start", "battle"}) {
        SCOPED_TRACE(name);
        Picture d, e;
        ASSERT_TRUE(d.load(desktopOut / (std::string(name) + ".png")));
        ASSERT_TRUE(e.load(esOut / (std::string(name) + ".png")));
        ASSERT_EQ(e.width(), d.width());
        ASSERT_EQ(e.height(), d.height());
        EXPECT_GT(e.brightnessSpread(), 12) << "blank";
        // Rounding may differ at edges; the picture may not.
        EXPECT_LT(e.difference(d, 0, 0, d.width(), d.height()), 1.5);
        EXPECT_LT(shareDiffering(e, d, 24), 0.005);
    }
}

TEST_F(GlesContext, TheGameTakesEsByItselfWhenTheDesktopProfileCannotBeHad) {
    fs::path out = outputDir("gles-fallback");
    // Mesa told to offer no more than desktop OpenGL 3.2: no 3.3 core context, ES as ever.
    RunResult r = play(out, {"--window-frames", "6", "--screenshot-every", "6"}, {{"MESA_GL_VERSION_OVERRIDE", "3.2"}});
    if (r.log.find("Window: OpenGL ES") == std::string::npos && r.output.find("Mesa") == std::string::npos)
        GTEST_SKIP() << "the OpenGL driver is not Mesa's: " << r.output;
    EXPECT_NE(r.log.find("Window: OpenGL ES 3."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("(the desktop profile could not be had: cannot get an OpenGL 3.3 core context"),
              std::string::npos)
        << r.log;
    Picture p;
    ASSERT_TRUE(p.load(out / "frame-000006.png"));
    EXPECT_GT(p.brightnessSpread(), 12);
}

}  // namespace
}  // namespace ts::test::window
