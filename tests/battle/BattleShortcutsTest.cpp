// The battle's panels pressed by keys on the real Battlefield scene: Enter (the gamepad's A)
// on each panel's main button, and in the pause panel Escape, P and the gamepad's Start (the
// "Pause" button) pressing RESUME - each press running the button's own calls once, after the
// pause rule of the "Pause" button has had its say.
#include "battle/BattlePanels.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/ControlsCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ts;
using ts::test::GameWorld;

namespace {

// Appended to a button's calls: how many times its click ran. Counted outside the scene,
// which a button that leaves the battle takes down with it.
class BattleClicks : public Component {
    TS_COMPONENT(BattleClicks)
public:
    static int count;
    void Count() { ++count; }
};
int BattleClicks::count = 0;

}  // namespace

TS_REGISTER(BattleClicks, Component) { ops("Count", &BattleClicks::Count); }

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

struct BattleKeys : ::testing::Test {
    GameWorld w;
    BattleClicks* clicks = nullptr;
    int clickCount() const { return BattleClicks::count; }

    void SetUp() override {
        w.store().setInt(keys::normal, 1);
        ControlsCard::shownThisRun = true;  // these battles are not the run's first
    }
    GameController& gc() { return *GameController::_instance; }
    bool shown(int i) { return gc().Panels.at(static_cast<std::size_t>(i))->activeInHierarchy(); }
    void watch(const std::string& path) {
        if (!clicks) clicks = w.createObject("Clicks")->addComponent<BattleClicks>();
        BattleClicks::count = 0;
        ButtonCall c;
        c.target = clicks;
        c.operation = "Count";
        w.findByPath(path)->getComponent<Button>()->onClick.push_back(c);
    }
    void ready() {
        w.load(kBattle);
        w.frame();
        ASSERT_TRUE(w.runUntil([&] { return gc().Startbtn->activeInHierarchy(); }, 5));
        w.frame();
    }
    void running() {
        ready();
        ASSERT_TRUE(w.service<UiService>().click(*gc().Startbtn->getComponent<Button>()));
        w.frame();
        ASSERT_EQ(w.time().timeScale, 1);
    }
    // What the window's default bindings make of a key: the key, and "Pause" for Escape and P.
    void tapKeyAsBound(Key k) {
        w.input->tapKey(k);
        if (k == Key::Escape || k == Key::P) w.input->tapButton("Pause");
        w.runFrames(2);
    }
    std::size_t logged(const std::string& line) {
        auto lines = w.log().since(0);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(BattleKeys, EnterStartsTheBattleAtItsReadyStepOnce) {
    ready();
    watch("Canvas/StartPanel/Startbtn");
    tapKeyAsBound(Key::Return);
    EXPECT_EQ(clickCount(), 1);
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_TRUE(shown(BattlePanels::Hud));
    EXPECT_EQ(logged("Normal modeeeeeeeeeeee"), 1u);
}

TEST_F(BattleKeys, EscapePAndStartResumeFromThePausePanel) {
    struct Case {
        const char* what;
        std::function<void(BattleKeys&)> press;
    };
    const Case cases[] = {
        {"Escape", [](BattleKeys& t) { t.tapKeyAsBound(Key::Escape); }},
        {"P", [](BattleKeys& t) { t.tapKeyAsBound(Key::P); }},
        {"the gamepad's Start",
         [](BattleKeys& t) {
             t.w.input->tapButton("Pause");
             t.w.runFrames(2);
         }},
        {"Enter", [](BattleKeys& t) { t.tapKeyAsBound(Key::Return); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = nullptr;
        running();
        tapKeyAsBound(Key::Escape);
        ASSERT_TRUE(shown(BattlePanels::Pause)) << "paused by the Pause button's own rule";
        ASSERT_EQ(w.time().timeScale, 0);
        watch("Canvas/PausePanel/Resume");
        c.press(*this);
        EXPECT_EQ(clickCount(), 1);
        EXPECT_FALSE(shown(BattlePanels::Pause));
        EXPECT_TRUE(shown(BattlePanels::Hud));
        EXPECT_EQ(w.time().timeScale, 1);
        w.runFrames(3);
        EXPECT_EQ(clickCount(), 1) << "once";
        EXPECT_FALSE(shown(BattlePanels::Pause)) << "and the battle stays running";
    }
}

TEST_F(BattleKeys, EnterOnTheOutcomePanels) {
    struct Case {
        const char* panel;
        const char* call;  // the operation that puts the panel up
        const char* button;
        std::function<void(BattleKeys&)> check;
    };
    const Case cases[] = {
        {"failure", "Fail", "Canvas/FailPanel/Retry",
         [](BattleKeys& t) { EXPECT_EQ(t.w.store().getInt(keys::Gotolevels), 1); }},
        {"completion", "Complete", "Canvas/CompletePanel/Next",
         [](BattleKeys& t) { EXPECT_EQ(t.w.store().getInt(keys::Gotolevels), 1); }},
        {"revive offer", "SaveLife", "Canvas/RevivePanel/WatchVideo",
         [](BattleKeys& t) { EXPECT_EQ(t.w.time().timeScale, 1) << "the battle runs on behind the video"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        clicks = nullptr;
        running();
        ASSERT_TRUE(w.callOperation(gc(), c.call));
        w.frame();
        watch(c.button);
        tapKeyAsBound(Key::Return);
        EXPECT_EQ(clickCount(), 1);
        c.check(*this);
    }
}

TEST_F(BattleKeys, NoKeyPressesAButtonWhileTheBattleRuns) {
    running();
    watch("Canvas/HUD/PauseButton");
    auto* s = w.findByPath("Canvas/HUD/PauseButton")->addComponent<Shortcut>();
    s->keys = {"Return"};
    s->awake();
    w.input->tapKey(Key::Return);
    w.input->tapKey(Key::Down);
    w.runFrames(2);
    EXPECT_EQ(clickCount(), 0) << "the game holds the pointer for play";
    EXPECT_EQ(w.service<UiService>().navigation().focused(), nullptr);
}

}  // namespace
