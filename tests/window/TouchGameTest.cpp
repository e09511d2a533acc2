// The game played by fingers alone under Xvfb, as on a phone held either way: a 540 x 960
// portrait window and a 960 x 540 landscape one each run fixtures/touch_game.events - every
// menu button tapped, the battle paused and resumed from its HUD, an enemy killed with the
// touch sticks and fire button, the menu again. The frames are checked for the controls
// where the layout puts them, the dumps for every shown button being tappable, and the
// store for the kill paid.
#include "WindowHarness.h"

#include "common/StoredKeys.h"
#include "platform/app/window/EventScript.h"
#include "platform/input/SdlInputSource.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using nlohmann::json;

const char* const kFrames[] = {"01-privacy",     "02-menu",         "03-garage",        "04-modes",
                               "05-levels",      "06-battle-start", "07-paused",        "08-battle-touch",
                               "09-battle-kill", "10-battle-won",   "11-menu-after-win"};
const char* const kDumps[] = {"01-privacy",      "02-menu",   "03-garage",       "04-modes",      "05-levels",
                              "06-battle-start", "07-paused", "08-battle-touch", "10-battle-won", "11-menu-after-win"};

struct Shape {
    const char* name;
    int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.width << "x" << s.height; }

// Nothing in the script is a key, a mouse or a controller: taps, fingers, waits and what the
// window itself does (screenshots, dumps, quitting).
TEST(TouchGameScript, UsesFingersAlone) {
    std::string error;
    std::optional<EventScript> script = EventScript::load(fixtures() / "touch_game.events", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->events().empty()) << "no numbered events";
    using K = ScriptStep::Kind;
    using A = ScriptedEvent::Action;
    int taps = 0;
    for (const ScriptStep& s : script->steps()) {
        SCOPED_TRACE(testing::Message() << "line " << s.line);
        switch (s.kind) {
            case K::ClickOn:
            case K::HoldKey:
            case K::HoldMouse:
            case K::Glide: ADD_FAILURE() << "not a touch"; break;
            case K::Track:
                EXPECT_TRUE(s.trackTouch && !s.trackKeys && !s.trackMouse);
                EXPECT_EQ(s.mouseButton, 0) << "fires with the touch button";
                break;
            case K::Event: {
                A a = s.event.action;
                EXPECT_TRUE(a == A::Screenshot || a == A::Quit || a == A::TouchDown || a == A::TouchMove ||
                            a == A::TouchUp);
                break;
            }
            case K::TapOn: ++taps; break;
            default: break;
        }
    }
    EXPECT_GE(taps, 9);
}

class TouchGame : public XvfbGameTest<::testing::TestWithParam<Shape>> {};

TEST_P(TouchGame, FromTheFirstMenuToAKillAndBackByFingersAlone) {
    const Shape shape = GetParam();
    const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
    fs::path out = outputDir(std::string("touch-") + shape.name);
    RunResult r = runScripted(*xvfb_, out, {"--events", (fixtures() / "touch_game.events").string(), "--window-stats"},
                              {.size = size, .timeout = std::chrono::seconds(600)});
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Engine error: "), std::string::npos) << r.output;

    std::optional<Picture> previous;
    std::map<std::string, Picture> frames;
    for (const char* name : kFrames) {
        Picture p;
        ASSERT_TRUE(p.load(out / (std::string(name) + ".png"))) << name;
        ASSERT_EQ(p.width(), shape.width) << name;
        ASSERT_EQ(p.height(), shape.height) << name;
        EXPECT_GT(p.brightnessSpread(), 8) << name << " is blank";
        if (previous) {
            EXPECT_GT(p.difference(*previous, 0, 0, shape.width, shape.height), 2) << name << " is the frame before";
        }
        previous = p;
        frames.emplace(name, std::move(p));
    }

    // While driven, the fire and weapon-switch buttons are drawn where the layout puts them:
    // red and blue faces beside their white centres.
    const TouchLayout l = touchLayout({static_cast<float>(shape.width), static_cast<float>(shape.height)});
    const Picture& driven = frames.at("08-battle-touch");
    Pixel fire = driven.at(static_cast<int>(l.fireCentre.x + 0.65f * l.fireRadius), static_cast<int>(l.fireCentre.y));
    EXPECT_GT(fire.r, fire.b + 40) << "the fire button's face";
    Pixel swap =
        driven.at(static_cast<int>(l.switchCentre.x), static_cast<int>(l.switchCentre.y + 0.75f * l.switchRadius));
    EXPECT_GT(swap.b, swap.r + 40) << "the weapon switch's face";
    // Not over the menus or the pause panel.
    Pixel paused = frames.at("07-paused")
                       .at(static_cast<int>(l.fireCentre.x + 0.65f * l.fireRadius), static_cast<int>(l.fireCentre.y));
    EXPECT_LT(paused.r, paused.b + 40) << "no fire button over the pause panel";

    // Every button shown on the way can be tapped: its centre is on the screen.
    for (const char* name : kDumps) {
        std::optional<json> dump = readJson(out / (std::string(name) + ".json"));
        ASSERT_TRUE(dump) << name;
        int buttons = 0;
        for (auto& [path, o] : dump->at("objects").items()) {
            if (!o.value("button", false) || !o.value("active", false)) continue;
            ++buttons;
            const json& rc = o.at("rect");
            float cx = rc[0].get<float>() + rc[2].get<float>() / 2, cy = rc[1].get<float>() + rc[3].get<float>() / 2;
            EXPECT_TRUE(cx >= 0 && cy >= 0 && cx < shape.width && cy < shape.height)
                << name << ": " << path << " has its centre at " << cx << ", " << cy;
        }
        EXPECT_GT(buttons, 0) << name;
    }
    std::optional<json> battle = readJson(out / "08-battle-touch.json");
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->at("scene"), "Battlefield");
    EXPECT_EQ(battle->at("timeScale"), 1) << "resumed after the pause";

    // The won battle paid for its kills, on the level choice of the menu.
    std::optional<json> menu = readJson(out / "11-menu-after-win.json");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->at("scene"), "Menu");
    int kills = menu->at("store").value(keys::TotalKills, -1);
    EXPECT_GE(kills, 1);
    EXPECT_EQ(menu->at("store").value(keys::Coins, -1), kills * 50);
    EXPECT_EQ(menu->at("store").value(keys::Level, -1), 1);
    std::cout << r.output.substr(r.output.rfind("window: ") == std::string::npos ? 0 : r.output.rfind("window: "));
}

INSTANTIATE_TEST_SUITE_P(Orientations, TouchGame,
                         ::testing::Values(Shape{"portrait", 540, 960}, Shape{"landscape", 960, 540}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ts::test::window
