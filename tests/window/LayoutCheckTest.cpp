// The layout check the window-shape tests rely on, on small dumps: each kind of fault is
// found and named, and what is allowed (texts of different layers over each other, a text
// that is not on any box) passes.
#include "LayoutCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

json text(const std::string& t, json rect, json bounds) {
    return {{"active", true}, {"text", t}, {"rect", rect}, {"textBounds", bounds}};
}
json box(const std::string& sprite, json rect, bool button = false) {
    json o = {{"active", true}, {"image", sprite}, {"rect", rect}};
    if (button) o["button"] = true;
    return o;
}

TEST(LayoutCheck, FindsEachFaultAndNamesIt) {
    struct Case {
        const char* fault;
        json objects;
        const char* says;
    };
    const Case cases[] = {
        {"cut off", {{"Canvas/Title", text("TITLE", {-20, 0, 200, 40}, {-10, 5, 100, 30})}}, "cut off by the window"},
        {"out of its rectangle",
         {{"Canvas/Title", text("A LONG TITLE", {0, 0, 100, 40}, {0, 5, 180, 30})}},
         "spills out of its own rectangle"},
        {"off its button",
         {{"Canvas/Play", box("button", {100, 100, 100, 50}, true)},
          {"Canvas/Play/Label", text("PLAY NOW", {80, 100, 140, 50}, {82, 110, 136, 30})}},
         "leaves its box Canvas/Play"},
        {"over another text",
         {{"Canvas/Coins", text("9999999", {0, 0, 200, 40}, {10, 5, 150, 30})},
          {"Canvas/Kills", text("KILLS", {140, 0, 200, 40}, {140, 5, 60, 30})}},
         "overlaps"},
        {"buttons over each other",
         {{"Canvas/A", box("button", {0, 0, 100, 50}, true)}, {"Canvas/B", box("button", {90, 0, 100, 50}, true)}},
         "button Canvas/A [0 0 100 50] overlaps Canvas/B"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = checkTextLayout({{"objects", c.objects}}, 1280, 720, "step");
        ASSERT_EQ(found.size(), 1u) << c.fault << ": " << testing::PrintToString(found);
        EXPECT_THAT(found[0], HasSubstr(c.says)) << c.fault;
        EXPECT_THAT(found[0], HasSubstr("step: ")) << c.fault;
    }
}

TEST(LayoutCheck, LayersAndWhatIsHiddenAreApart) {
    json objects = {
        {"Canvas/Menu/Title", text("TREADSTORM", {0, 0, 400, 80}, {10, 10, 300, 60})},
        // A prompt over the menu: its own layer, under its backdrop.
        {"Canvas/Prompt", box("backdrop", {0, 0, 1280, 720}, true)},
        {"Canvas/Prompt/Question", text("Leave?", {0, 0, 400, 80}, {20, 20, 200, 50})},
        {"Canvas/Prompt/Yes", box("button", {0, 0, 200, 60}, true)},
        // Hidden objects are not looked at.
        {"Canvas/Old", {{"active", false}, {"text", "OLD"}}},
        // A caption under an icon is not on any box: it only has to fit its rectangle.
        {"Canvas/Prompt/Caption", text("SOUND", {500, 400, 100, 30}, {510, 402, 80, 26})},
    };
    EXPECT_TRUE(checkTextLayout({{"objects", objects}}, 1280, 720, "step").empty())
        << testing::PrintToString(checkTextLayout({{"objects", objects}}, 1280, 720, "step"));
}

}  // namespace
}  // namespace ts::test::window
