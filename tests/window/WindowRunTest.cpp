// The real game binary in a real window under Xvfb, driven by SDL events pushed into the
// window from a script (the game sees them as it sees a player's): the frames it saves must
// not be blank, and must change where the input should have changed them - the button's
// click shows an object, keys, mouse, touches and a controller move what the game sees,
// losing the focus presses "Pause", the window resizes and goes fullscreen. A crowd of 200
// models must cost a handful of draw calls. More samples than the display gives fall to fewer;
// a screenshot the disk cannot take is said and leaves no empty picture.
#include "WindowHarness.h"

#include "platform/app/window/Overlays.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/serial/SceneFiles.h"

#include "support/SmallDisk.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using ts::test::SmallDisk;

class WindowRun : public XvfbGameTest<> {
protected:
    // Runs the game in a 1280 x 720 window on a fresh Xvfb display.
    RunResult runGame(const fs::path& out, const fs::path& assets, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--store", ":memory:", "--seed",           "1",          "--no-vsync",
                                         "--msaa",  "0",        "--screenshot-dir", out.string(), "--window-stats"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r =
            runGameInXvfb(*xvfb_, "1280x720x24", args,
                          {{"TREADSTORM_ASSETS", assets.string()}, {"XDG_CONFIG_HOME", (out / "config").string()}},
                          out / "output.txt");
        EXPECT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r;
    }

    static Picture frame(const fs::path& out, const std::string& name) {
        Picture p;
        EXPECT_TRUE(p.load(out / (name + ".png"))) << (out / (name + ".png"));
        return p;
    }
};

// Where the fixture's hidden prize lies on screen, from the fixture scene itself.
Vec2 prizeOnScreen() {
    TestWorld w;
    SceneFiles files(fixtures() / "assets");
    files.loadScene(w, "scenes/Menu.json");
    Camera* cam = Camera::active(w);
    GameObject* prize = w.findByPath("Prize");
    if (!cam || !prize) return {640, 360};
    Vec3 p = cam->worldToScreenPoint(prize->transform().position(), {1280, 720});
    return {p.x, p.y};
}

float dotOffset(const Picture& p, const Rect& box) {
    auto c = p.centroidOf(debug_overlay::kDotColor, 40, static_cast<int>(box.min.x), static_cast<int>(box.min.y),
                          static_cast<int>(box.max().x), static_cast<int>(box.max().y));
    return c ? c->x - box.center().x : -1000;
}

bool lampOn(const Picture& p, int lamp) {
    using namespace debug_overlay;
    Vec2 at = kLampOrigin + Vec2(kLampSpacing * static_cast<float>(lamp), 0) + Vec2(kLampSize / 2);
    return p.near(static_cast<int>(at.x), static_cast<int>(at.y), kLampOn, 16);
}

TEST_F(WindowRun, FixtureSceneAnswersInputEventsPushedIntoTheWindow) {
    fs::path out = outputDir("fixture");
    // The fixture's button ("Show prize") lies at 24..244 x 626..696.
    std::ofstream(out / "events.txt") << R"(1 mouse move 640 200
10 screenshot start
12 key tap F3
16 screenshot overlay-idle
18 key down D
21 screenshot driving
22 key up D
24 mouse down left 640 200
27 screenshot firing
28 mouse up left 640 200
30 mouse move 134 661
31 mouse down left 134 661
34 screenshot pressing-button
35 mouse up left 134 661
39 screenshot after-click
41 focus lost
41 screenshot focus-lost
44 screenshot after-focus-lost
45 focus gained
47 touch down 1 200 500
48 touch move 1 260 500
51 screenshot touch-drive
52 touch up 1 260 500
54 pad axis leftx -1
57 screenshot pad-drive
58 pad axis leftx 0
60 resize 960 540
66 screenshot resized
70 quit
)";
    runGame(out, fixtures() / "assets", {"--events", (out / "events.txt").string()});

    Picture start = frame(out, "start");
    ASSERT_EQ(start.width(), 1280);
    ASSERT_EQ(start.height(), 720);
    EXPECT_GT(start.brightnessSpread(), 12);
    Pixel sky = start.at(640, 150), ground = start.at(640, 690);
    EXPECT_GT(sky.b, sky.r);        // a blue sky above
    EXPECT_GT(ground.g, ground.b);  // green ground below

    using debug_overlay::kDriveBox;
    Picture idle = frame(out, "overlay-idle");
    EXPECT_GT(idle.difference(start, 10, 90, 300, 170), 10) << "F3 shows the overlay";
    EXPECT_NEAR(dotOffset(idle, kDriveBox), 0, 3);
    for (int lamp = 0; lamp < 4; ++lamp) EXPECT_FALSE(lampOn(idle, lamp)) << lamp;

    EXPECT_GT(dotOffset(frame(out, "driving"), kDriveBox), 15) << "D drives right";
    EXPECT_TRUE(lampOn(frame(out, "firing"), 0)) << "the left button fires";

    Picture pressing = frame(out, "pressing-button");
    EXPECT_FALSE(lampOn(pressing, 0)) << "a press on a button is not Fire1";
    EXPECT_LT(pressing.brightness(30, 632, 60, 690), start.brightness(30, 632, 60, 690) - 8) << "the pressed look";

    Picture clicked = frame(out, "after-click");
    Vec2 prize = prizeOnScreen();
    int px = static_cast<int>(prize.x), py = static_cast<int>(prize.y);
    EXPECT_GT(clicked.difference(start, px - 20, py - 20, px + 20, py + 20), 40) << "the click showed the prize";
    EXPECT_LT(clicked.difference(start, 1000, 150, 1270, 250), 3) << "the sky stays as it was";

    EXPECT_TRUE(lampOn(frame(out, "focus-lost"), 2)) << "losing the focus presses Pause";
    EXPECT_FALSE(lampOn(frame(out, "after-focus-lost"), 2)) << "for one frame";

    EXPECT_GT(dotOffset(frame(out, "touch-drive"), kDriveBox), 15) << "the touch stick drives right";
    EXPECT_LT(dotOffset(frame(out, "pad-drive"), kDriveBox), -15) << "the controller drives left";

    // At three quarters of the size the button is laid out at three quarters too: its face
    // now lies at 18..183 x 470..522.
    Picture resized = frame(out, "resized");
    ASSERT_EQ(resized.width(), 960);
    ASSERT_EQ(resized.height(), 540);
    EXPECT_GT(resized.brightnessSpread(), 12);
    auto face = [](const Picture& p, int x, int y) {
        Pixel c = p.at(x, y);
        return c.b > c.r + 60 && c.b > c.g + 30;
    };
    EXPECT_TRUE(face(start, 40, 640));
    EXPECT_TRUE(face(resized, 30, 480));
    EXPECT_FALSE(face(resized, 30, 530));
}

TEST_F(WindowRun, TwoHundredModelsCostAHandfulOfDrawCalls) {
    fs::path out = outputDir("crowd");
    RunResult r = runGame(out, fixtures() / "crowd", {"--window-frames", "240", "--screenshot-every", "80"});
    for (const char* name : {"frame-000080", "frame-000160", "frame-000240"}) {
        Picture p = frame(out, name);
        EXPECT_GT(p.brightnessSpread(), 12) << name;
    }
    // "window: 240 frames; frame time mean 19.94 ms, ...; last frame: 10 draw calls (+1 for
    // widgets), 8 batches, 1004 instances, ..."
    auto number = [&](const std::string& before, const std::string& after) -> double {
        std::size_t at = r.output.find(before);
        if (at == std::string::npos) return -1;
        std::size_t end = r.output.find(after, at + before.size());
        if (end == std::string::npos) return -1;
        std::size_t start = r.output.rfind(' ', end - 1);
        return std::stod(r.output.substr(start + 1, end - start - 1));
    };
    ASSERT_NE(r.output.find("window: 240 frames;"), std::string::npos) << r.output;
    double drawCalls = number("last frame: ", " draw calls");
    double instances = number(" batches, ", " instances");
    EXPECT_GE(instances, 1000) << r.output;  // 200 models of 5 parts, and the tank and the ground
    EXPECT_GE(drawCalls, 1) << r.output;
    EXPECT_LE(drawCalls, 12) << r.output;
    RecordProperty("mean_frame_ms", std::to_string(number("frame time mean ", " ms")));
    std::cout << r.output;
}

// Drawn on the processor (Xvfb's Mesa llvmpipe), where multisampling nearly doubles the
// frame time, the window draws without it unless --msaa asks for it.
TEST_F(WindowRun, ASoftwareRasterizerDrawsWithoutMultisamplingUnlessAsked) {
    struct Case {
        std::vector<std::string> msaa;
        const char* expected;
    };
    for (const Case& c : {Case{{}, " 0 samples a pixel"}, Case{{"--msaa", "4"}, " 4 samples a pixel"},
                          Case{{"--msaa", "0"}, " 0 samples a pixel"}}) {
        fs::path out = outputDir("samples" + std::to_string(c.msaa.empty() ? -1 : std::stoi(c.msaa[1])));
        std::vector<std::string> args = {"--store",    ":memory:",        "--seed", "1",
                                         "--no-vsync", "--window-frames", "20",     "--screenshot-dir",
                                         out.string(), "--window-stats"};
        args.insert(args.end(), c.msaa.begin(), c.msaa.end());
        RunResult r = runGameInXvfb(
            *xvfb_, "1280x720x24", args,
            {{"TREADSTORM_ASSETS", (fixtures() / "assets").string()}, {"XDG_CONFIG_HOME", (out / "config").string()}},
            out / "output.txt");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_NE(r.output.find("llvmpipe"), std::string::npos) << "not the software rasterizer: " << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
}

TEST_F(WindowRun, F11AndAltEnterToggleFullscreen) {
    fs::path out = outputDir("fullscreen");
    std::ofstream(out / "events.txt") << R"(5 screenshot windowed
10 key tap F11
16 screenshot full
20 key tap F11
26 screenshot back
30 key down LeftAlt
30 key tap Return
31 key up LeftAlt
36 screenshot alt-enter
40 quit
)";
    runGame(out, fixtures() / "assets", {"--size", "800x600", "--events", (out / "events.txt").string()});
    struct Case {
        const char* frame;
        int width, height;
    };
    for (const Case& c :
         {Case{"windowed", 800, 600}, Case{"full", 1280, 720}, Case{"back", 800, 600}, Case{"alt-enter", 1280, 720}}) {
        Picture p = frame(out, c.frame);
        EXPECT_EQ(p.width(), c.width) << c.frame;
        EXPECT_EQ(p.height(), c.height) << c.frame;
        EXPECT_GT(p.brightnessSpread(), 12) << c.frame;
    }
}

TEST_F(WindowRun, MoreSamplesThanTheDisplayGivesFallToFewerAndTheGameIsDrawn) {
    fs::path out = outputDir("msaa-fallback");
    // Software OpenGL under Xvfb gives 4 samples at most.
    RunResult r =
        runGame(out, fixtures() / "assets", {"--msaa", "16", "--window-frames", "10", "--screenshot-every", "10"});
    EXPECT_NE(r.log.find("Window: 16 samples per pixel could not be had; "), std::string::npos) << r.log;
    EXPECT_GT(frame(out, "frame-000010").brightnessSpread(), 12);
}

TEST_F(WindowRun, AScreenshotThatCannotBeWrittenIsSaidAndLeavesNoEmptyPicture) {
    fs::path out = outputDir("screenshot-full-disk");
    SmallDisk disk(out / "disk", 256);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const fs::path shots = disk.path() / "shots";
    fs::create_directories(shots);
    disk.fill(disk.path() / "filler");
    auto play = [&](const char* frames) {
        RunResult r = runGameInXvfb(
            *xvfb_, "1280x720x24",
            {"--store", ":memory:", "--no-vsync", "--msaa", "0", "--window-frames", frames, "--screenshot-every", "3",
             "--screenshot-dir", shots.string()},
            {{"TREADSTORM_ASSETS", (fixtures() / "assets").string()}, {"XDG_CONFIG_HOME", (out / "config").string()}},
            out / "output.txt");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r;
    };
    RunResult r = play("6");
    for (const char* name : {"frame-000003.png", "frame-000006.png"})
        EXPECT_NE(r.output.find("treadstorm: screenshot " + (shots / name).string() +
                                ": cannot write the file (No space left on device); nothing was kept"),
                  std::string::npos)
            << r.output;
    EXPECT_TRUE(fs::is_empty(shots));
    // Room again: the pictures come.
    fs::remove(disk.path() / "filler");
    play("3");
    EXPECT_GT(frame(shots, "frame-000003").brightnessSpread(), 12);
}

// A bad script is refused before any window opens, so this needs no display.
TEST(WindowOptions, ABadEventScriptIsRefusedWithItsLine) {
    ASSERT_TRUE(fs::exists(gameBinary())) << gameBinary();
    fs::path out = outputDir("bad-script");
    std::ofstream(out / "bad.txt") << "1 key down W\n2 dance\n";
    RunResult r = run({gameBinary().string(), "--store", ":memory:", "--events", (out / "bad.txt").string()}, {},
                      out / "output.txt", std::chrono::seconds(60));
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("bad.txt:2: unknown event \"dance\""), std::string::npos) << r.output;
}

TEST(WindowOptions, ABadSizeIsRefused) {
    ASSERT_TRUE(fs::exists(gameBinary())) << gameBinary();
    fs::path out = outputDir("bad-size");
    RunResult r = run({gameBinary().string(), "--store", ":memory:", "--size", "big"}, {}, out / "output.txt",
                      std::chrono::seconds(60));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("expected WIDTHxHEIGHT"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace ts::test::window
