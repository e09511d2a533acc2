// The battle's goal in words on the real Battlefield scene: the start panel and the HUD say
// what each mode asks - the kills to make, the time to make them in (as the battle's clock
// shows it), free play - and nothing when no mode is chosen.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

struct GoalCase {
    const char* modeKey;  // the flag the menu stores; empty: none
    int level;            // stored; the target is one more
    std::string start;    // the start panel's words; "@" stands for the clock as the HUD shows it
    std::string hud;
};

TEST(BattleGoal, TheStartPanelAndTheHudSayTheModesGoal) {
    const GoalCase cases[] = {
        {keys::normal, 0, "Goal: destroy 1 enemy", "DESTROY 1"},
        {keys::normal, 4, "Goal: destroy 5 enemies", "DESTROY 5"},
        {keys::timelap, 2, "Goal: destroy 3 enemies in @", "DESTROY 3 IN TIME"},
        {keys::arc, 7, "Free play: no goal and no clock", "FREE PLAY"},
        {"", 3, "", ""},
    };
    for (const GoalCase& c : cases) {
        SCOPED_TRACE(std::string(*c.modeKey ? c.modeKey : "no mode") + " level " + std::to_string(c.level));
        GameWorld w;
        if (*c.modeKey) w.store().setInt(c.modeKey, 1);
        w.store().setInt(keys::Level, c.level);
        w.load(Scenes::Battlefield.index);
        w.frame();
        GameController& gc = *GameController::_instance;
        ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
        w.frame();
        const Text& start = *w.findByPath("Canvas/StartPanel/Goal")->getComponent<Text>();
        const Text& hud = *w.findByPath("Canvas/HUD/Goal/Text")->getComponent<Text>();
        std::string expected = c.start;
        if (auto at = expected.find('@'); at != std::string::npos) {
            // The battle's own clock, which has run through the loading.
            gc.DisplayTime(gc.timevalue);
            expected.replace(at, 1, gc.timerText->text);
        }
        EXPECT_TRUE(w.findByPath("Canvas/StartPanel/Goal")->activeInHierarchy());
        EXPECT_EQ(start.text, expected);
        ASSERT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
        w.runFrames(2);
        EXPECT_EQ(hud.text, c.hud);
        // Its backing only while there is a goal to tell.
        EXPECT_EQ(w.findByPath("Canvas/HUD/Goal")->activeSelf(), *c.modeKey != 0);
    }
}

TEST(BattleGoal, StartStandsClearOfTheVehicleOnEveryScreenShape) {
    for (int vehicle : {0, 1, 3}) {
        SCOPED_TRACE("vehicle " + std::to_string(vehicle));
        GameWorld w;
        w.store().setInt(keys::normal, 1);
        w.store().setInt(keys::weapon, vehicle);
        w.load(Scenes::Battlefield.index);
        w.frame();
        GameController& gc = *GameController::_instance;
        ASSERT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
        const GameObject& tank = *gc.Players.at(static_cast<std::size_t>(vehicle));
        const BoxCollider& box = *tank.getComponent<BoxCollider>();
        for (Vec2 screen : {Vec2(1280, 720), Vec2(960, 540), Vec2(800, 600), Vec2(2560, 1080), Vec2(540, 960)}) {
            SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
            w.service<UiService>().setScreenSize(screen);
            w.frame();
            // Where the vehicle stands on the screen: its box's corners as the camera sees them.
            const View view = Camera::activeView(w, screen.x / screen.y);
            Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
            for (int c = 0; c < 8; ++c) {
                const Vec3 sign((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
                const Vec3 p =
                    view.worldToScreen(tank.transform().transformPoint(box.center + box.size * sign), screen);
                lo = glm::min(lo, Vec2(p.x, p.y));
                hi = glm::max(hi, Vec2(p.x, p.y));
            }
            const std::optional<Rect> start = screenRect(*gc.Startbtn, screen);
            ASSERT_TRUE(start);
            const bool apart =
                start->max().x <= lo.x || hi.x <= start->min.x || start->max().y <= lo.y || hi.y <= start->min.y;
            EXPECT_TRUE(apart) << "START " << start->min.x << "," << start->min.y << " " << start->size.x << "x"
                               << start->size.y << " over the vehicle " << lo.x << "," << lo.y << " - " << hi.x << ","
                               << hi.y;
        }
    }
}

}  // namespace
}  // namespace ts::test
