// Widgets loaded from a scene file: their fields, the clamps applied to loaded values, the
// layout of a loaded button and its bound calls run by a click.
#include "UiFixtures.h"
#include "platform/serial/SceneFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ts::test {
namespace {

// Throws with the path when the object is missing, so a mismatch with the scene file ends the test
// by name instead of through a null pointer.
GameObject& at(World& w, const std::string& path) {
    GameObject* o = w.findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

struct LoadedHud : ::testing::Test {
    TestWorld w;
    void SetUp() override {
        // Built from the source folder, so the fixture is found whatever the working directory is.
        SceneFiles files(std::filesystem::path(TS_SOURCE_DIR) / "tests/platform/ui/fixtures");
        files.loadScene(w, "scenes/Hud.json");
        w.frame();
    }
};

TEST_F(LoadedHud, ValuesLoadThroughTheClamps) {
    auto* health = at(w, "Canvas/Hud/Health").getComponent<Slider>();
    auto* reload = at(w, "Canvas/Hud/Reload").getComponent<Image>();
    ASSERT_TRUE(health && reload);
    EXPECT_EQ(health->maxValue(), 2);
    EXPECT_EQ(health->value(), 2) << "5 loaded into a 0..2 bar on a hidden panel";
    EXPECT_EQ(reload->fillAmount(), 1);
    EXPECT_TRUE(reload->filled);
    EXPECT_EQ(reload->sprite, "bar");
    EXPECT_EQ(reload->color, (Color{1, 0, 0, 1}));

    // Showing the panel wakes the slider. If its field still held 5, widening the range to 10
    // would bring 5 back; reading 2 shows the clamped value was stored.
    at(w, "Canvas/Hud").setActive(true);
    health->setMaxValue(10);
    EXPECT_EQ(health->value(), 2) << "waking kept the clamped value";

    auto* counter = at(w, "Canvas/Hud/Counter").getComponent<Text>();
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text, " 0 / 1");
    EXPECT_EQ(counter->fontSize, 24);
    EXPECT_EQ(counter->alignment, TextAlignment::MiddleCenter);
}

TEST_F(LoadedHud, LoadedButtonIsLaidOutAndRunsItsBoundCalls) {
    GameObject& start = at(w, "Canvas/Start");
    UiService& ui = w.service<UiService>();
    // Twice 1280 x 720 on each axis, so a canvas of that reference is drawn at scale 2: the 400 x
    // 160 pixels below are 200 x 80 units, ending 20 pixels short of the right and bottom screen
    // edges.
    ui.setScreenSize({2560, 1440});
    std::optional<Rect> r = ui.screenRect(start);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (Rect{{2140, 1260}, {400, 160}}));

    // Hit-tested first at the centre, (2340, 1340), so a covered or misplaced button shows up
    // before the click.
    ASSERT_EQ(ui.buttonAt(r->center()), start.getComponent<Button>());
    ASSERT_TRUE(ui.clickAt(r->center()));
    w.frame();
    auto* rec = at(w, "Game").getComponent<Recorder>();
    EXPECT_EQ(rec->names(), (std::vector<std::string>{"int 3", "Ping"}));
}

}  // namespace
}  // namespace ts::test
