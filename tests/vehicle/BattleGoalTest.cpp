// The battle's goal in words on the real Battlefield scene: the start panel and the HUD say
// what each mode asks - the kills to make, the time to make them in (as the battle's clock
// shows it), free play - and nothing when no mode is chosen.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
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

}  // namespace
}  // namespace ts::test
