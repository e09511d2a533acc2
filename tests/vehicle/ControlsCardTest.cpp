// The controls card and the HUD's indicators on the real Battlefield scene: the card at the
// first ready step of a run with the page of the device used last, dismissed by any input
// without that input reaching what lies behind, shown again from the pause panel; the weapon's
// name beside its ammunition and the sight indicator.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/ControlsCard.h"
#include "vehicle/HudIndicators.h"
#include "vehicle/Tank.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::GameWorld;

namespace {

// Drives the controls card through simulated input and UI clicks, then judges the outcome by which
// scene objects are active, by label text and by the time scale: 0 while the battle waits or is
// paused, 1 once it runs. The fixture stores the mode and vehicle before any load, since the
// battle is loaded with them in place. From there a test goes from the ready step, through
// dismissing the card, to the started battle, in that order, because the card lies over the start
// button. The device-page test builds its own worlds and the name test needs none.
constexpr int kBattle = Scenes::Battlefield.index;

struct Card : ::testing::Test {
    GameWorld w;

    void SetUp() override {
        w.store().setInt(keys::normal, 1);
        w.store().setInt(keys::weapon, 0);
    }
    // Looked up on each call, not kept, because a test may load the battle twice in one world.
    GameController& gc() { return *GameController::_instance; }
    // Throws when the card is missing, so the test fails with a message instead of going through a
    // null pointer.
    ControlsCard& card() {
        ControlsCard* c = w.findObjectOfType<ControlsCard>();
        if (!c) throw std::runtime_error("no controls card in the scene");
        return *c;
    }
    // A path that finds nothing counts as not visible, so a false result does not show that the
    // object exists.
    bool visible(const std::string& path) {
        GameObject* o = w.findByPath(path);
        return o && o->activeInHierarchy();
    }
    // Loads the battle and runs to its ready step (the start button shown, time stopped).
    void toReady() {
        w.load(kBattle);
        w.frame();
        ASSERT_TRUE(w.runUntil([&] { return gc().Startbtn->activeInHierarchy(); }, 5));
        w.frame();
    }
    // Both callers dismiss the card with Space first. The time scale going to 1 is the proof that
    // the click started the battle.
    void start() {
        ASSERT_TRUE(w.service<UiService>().click(*gc().Startbtn->getComponent<Button>()));
        w.frame();
        ASSERT_EQ(w.time().timeScale, 1);
    }
    // The path must name an existing object, since it is dereferenced before the button is
    // checked; an object without a Button fails with the path in the message.
    void press(const std::string& path) {
        Button* b = w.findByPath(path)->getComponent<Button>();
        ASSERT_TRUE(b && w.service<UiService>().click(*b)) << path;
        w.frame();
    }
    std::string text(const std::string& path) { return w.findByPath(path)->getComponent<Text>()->text; }
};

TEST_F(Card, ComesUpAtTheFirstReadyStepWithThePageOfTheDeviceUsedLast) {
    struct Case {
        const char* what;
        std::optional<InputDevice> used;
        const char* page;
        const char* hint;
    };
    const Case cases[] = {
        {"nothing used yet", std::nullopt, "Keyboard", "Press any key or click to continue"},
        {"a gamepad", InputDevice::Gamepad, "Gamepad", "Press any button to continue"},
        {"a touch screen", InputDevice::Touch, "Touch", "Tap anywhere to continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case: a second battle in the same world would not bring the card up
        // by itself.
        GameWorld g;
        // The device is set before the load, so it is already the last one used when the card
        // picks its page.
        if (c.used) g.input->use(*c.used);
        g.store().setInt(keys::normal, 1);
        g.load(kBattle);
        g.frame();
        EXPECT_FALSE(g.findByPath("Canvas/ControlsCard")->activeInHierarchy()) << "not while loading";
        auto& start = *GameController::_instance->Startbtn;
        ASSERT_TRUE(g.runUntil([&] { return start.activeInHierarchy(); }, 5));
        g.frame();
        EXPECT_TRUE(g.findByPath("Canvas/ControlsCard")->activeInHierarchy());
        EXPECT_EQ(g.time().timeScale, 0) << "the battle waits at its ready step";
        // Checks all three pages, not just the expected one: for the gamepad case Keyboard and
        // Touch must be hidden while Gamepad shows.
        for (const char* page : {"Keyboard", "Gamepad", "Touch"})
            EXPECT_EQ(g.findByPath(std::string("Canvas/ControlsCard/") + page)->activeInHierarchy(),
                      std::string(page) == c.page)
                << page;
        EXPECT_EQ(g.findByPath("Canvas/ControlsCard/Hint")->getComponent<Text>()->text, c.hint);
    }
}

TEST_F(Card, AKeyPressedAndLetGoDismissesItAndStartsNothing) {
    toReady();
    ASSERT_TRUE(card().shown());
    w.input->keyDown(Key::Return);
    w.runFrames(3);
    EXPECT_TRUE(card().shown()) << "still up while the key is held";
    w.input->keyUp(Key::Return);
    w.frame();
    EXPECT_FALSE(card().shown());
    // Two more frames give a late press the chance to reach the start button before the time scale
    // is checked.
    w.runFrames(2);
    EXPECT_EQ(w.time().timeScale, 0) << "the start button behind the card took nothing";
    EXPECT_TRUE(visible("Canvas/StartPanel/Startbtn"));
}

TEST_F(Card, AClickOnTheCardDismissesItAndNeverReachesTheButtonBehind) {
    toReady();
    ASSERT_TRUE(card().shown());
    UiService& ui = w.service<UiService>();
    // Clicks go to a screen point, not to a named button, so whatever lies on top takes them: the
    // same centre hits the card first and the start button second.
    Rect start = *ui.screenRect(*gc().Startbtn);
    ASSERT_TRUE(ui.clickAt(start.center()));
    w.frame();
    EXPECT_FALSE(card().shown());
    EXPECT_EQ(w.time().timeScale, 0);
    ASSERT_TRUE(ui.clickAt(start.center()));
    w.frame();
    EXPECT_EQ(w.time().timeScale, 1) << "with the card gone the button takes the click";
}

TEST_F(Card, OnlyTheFirstBattleOfTheRunShowsItByItself) {
    toReady();
    ASSERT_TRUE(card().shown());
    w.input->tapKey(Key::Space);
    w.runFrames(2);
    ASSERT_FALSE(card().shown());
    // Loads the battle again in the same world, so the run goes on and the card counts as already
    // shown.
    toReady();
    w.runFrames(10);
    EXPECT_FALSE(card().shown()) << "the second battle of the run";
    EXPECT_TRUE(ControlsCard::shownThisRun);
}

TEST_F(Card, ThePausePanelShowsItAgainAndEscapeDismissesItLeavingThePause) {
    toReady();
    w.input->tapKey(Key::Space);
    w.runFrames(2);
    start();
    w.input->tapButton("Pause");
    w.runFrames(2);
    ASSERT_TRUE(visible("Canvas/PausePanel"));
    press("Canvas/PausePanel/Controls");
    EXPECT_TRUE(card().shown());
    w.input->tapKey(Key::Escape);
    // Tapped together with Escape, as one key press that also means Pause: if it got past the
    // card, the battle would resume and the panel would close.
    w.input->tapButton("Pause");
    w.runFrames(3);
    EXPECT_FALSE(card().shown());
    EXPECT_TRUE(visible("Canvas/PausePanel")) << "the key that closed the card did not resume";
    EXPECT_EQ(w.time().timeScale, 0);
}

// A space goes in where a capital follows a small letter, and an underscore becomes one; a run of
// capitals is not split, so "AAGun" gives "AAGUN". An empty name stays empty.
TEST(HudIndicatorNames, LauncherNamesReadAsWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cannon", "CANNON"},   {"MachineGun", "MACHINE GUN"},
        {"Rockets", "ROCKETS"}, {"machine_gun", "MACHINE GUN"},
        {"AAGun", "AAGUN"},     {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(HudIndicators::displayName(in), out) << in;
}

TEST_F(Card, TheHudNamesTheWeaponAndShowsTheSight) {
    toReady();
    w.input->tapKey(Key::Space);
    w.runFrames(2);
    start();
    w.frame();
    EXPECT_EQ(text("Canvas/HUD/AmmoLabel"), "CANNON");
    EXPECT_EQ(text("Canvas/HUD/Ammo"), "8");
    EXPECT_FALSE(visible("Canvas/HUD/Sight"));
    w.input->tapKey(Key::Q);
    w.runFrames(2);
    EXPECT_EQ(text("Canvas/HUD/AmmoLabel"), "MACHINE GUN");
    EXPECT_EQ(text("Canvas/HUD/Ammo"), "40");
    // Fire2 toggles: the first tap goes into the sight, the second comes back out.
    w.input->tapButton("Fire2");
    w.runFrames(2);
    EXPECT_TRUE(visible("Canvas/HUD/Sight")) << "looking through the gun's sight";
    w.input->tapButton("Fire2");
    w.runFrames(2);
    EXPECT_FALSE(visible("Canvas/HUD/Sight")) << "back on the follow camera";

    // Destroyed, the vehicle leaves its weapon's name beside the ammunition it had.
    GameObject* tank = w.findWithTag("Player");
    ASSERT_TRUE(tank);
    // Far more than the vehicle's armour, so one blow destroys it; the pointer must not be used
    // after the frames that follow. No shot was fired, so the ammunition left on the HUD is still
    // 40.
    tank->getComponent<Tank>()->ApplyPlayerDamage(100000);
    w.runFrames(3);
    EXPECT_FALSE(w.findWithTag("Player"));
    EXPECT_EQ(text("Canvas/HUD/AmmoLabel"), "MACHINE GUN");
    EXPECT_EQ(text("Canvas/HUD/Ammo"), "40");
}

}  // namespace
