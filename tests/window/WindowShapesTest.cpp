// The menus and the battle's first panels in the real window at five shapes - 16:9, 4:3,
// 21:9, 800 x 600 and 540 x 960 upright - played by input alone (fixtures/window_shapes.events):
// every frame shows something, and every state dump passes the layout check (no text cut off
// by the window, out of its rectangle or box, or over another; no button over another).
// One run per shape visits every panel; the shapes run side by side.
#include "LayoutCheck.h"
#include "WindowHarness.h"

#include <nlohmann/json.hpp>

namespace ts::test::window {
namespace {

struct Shape {
    const char* name;
    int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }
const Shape kShapes[] = {
    {"16x9", 1280, 720}, {"4x3", 1024, 768}, {"21x9", 1680, 720}, {"800x600", 800, 600}, {"540x960", 540, 960},
};

const char* kSteps[] = {
    "01-privacy",
    "02-main",
    "02a-link-notice",
    "03-settings-off",
    "04-exit",
    "05-garage-owned",
    "06-garage-no-coins",
    "07-settings-over-garage",
    "08-modes",
    "09-levels",
    "10-loading",
    "11-controls-keyboard",
    "12-ready",
    "13-hud",
    "14-hud-sight",
    "15-pause-focus",
    "16-controls-gamepad",
    "17-controls-touch",
};

class WindowShapes : public XvfbGameTest<::testing::TestWithParam<Shape>> {};

TEST_P(WindowShapes, EveryPanelFitsTheWindow) {
    const Shape& s = GetParam();
    fs::path out = outputDir(std::string("shape-") + s.name);
    std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    RunResult r = runScripted(*xvfb_, out, {"--events", (fixtures() / "window_shapes.events").string()},
                              {.size = size, .seed = "3", .timeout = std::chrono::seconds(600)});
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Engine error: "), std::string::npos) << r.output;

    std::vector<std::string> problems;
    for (const char* step : kSteps) {
        Picture p;
        ASSERT_TRUE(p.load(out / (std::string(step) + ".png"))) << step;
        EXPECT_EQ(p.width(), s.width) << step;
        EXPECT_EQ(p.height(), s.height) << step;
        EXPECT_GT(p.brightnessSpread(), 8) << step << " is blank";
        std::ifstream dump(out / (std::string(step) + ".json"));
        ASSERT_TRUE(dump) << step << ".json is missing";
        nlohmann::json d = nlohmann::json::parse(dump);
        for (std::string& problem : checkTextLayout(d, static_cast<float>(s.width), static_cast<float>(s.height), step))
            problems.push_back(std::move(problem));
        std::size_t measured = 0;
        for (auto& o : d.at("objects")) measured += o.contains("textBounds");
        EXPECT_GT(measured, 0u) << step << ": the dump measured no text";
    }
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string("s") + i.param.name; });

}  // namespace
}  // namespace ts::test::window
