// The scene buttons beside the vehicle controls on the real scenes: GameManager's start-up,
// pause and game over, GameMainmenu's loads and Continue, and the game-over scene's score.
#include "frontend/GameMainmenu.h"
#include "frontend/GameOverScore.h"
#include "vehicle/GameManager.h"
#include "vehicle/TankGame.h"

#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/kits/CursorLock.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "support/LogLines.h"
#include "vehicle/TankController.h"
#include "vehicle/TankHUD.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

// gtest builds a new fixture for each test, so each has its own world. menu stays null until
// battle() has run, and tests that need no battle create their own GameMainmenu.
struct Buttons : ::testing::Test {
    GameWorld w;
    GameMainmenu* menu = nullptr;

    // The battle with a tank under control and a button component beside it.
    void battle() {
        w.store().setInt(keys::weapon, 0);
        w.load(kBattle);
        w.runFrames(2);
        ASSERT_TRUE(TankGame::TankGameManager);
        ASSERT_TRUE(TankGame::TankGameManager->TankControl->TargetTank);
        // Added after the two frames, so this component has not started when battle() returns; its
        // start comes in the next frame and sets the time scale to 1.
        menu = w.createObject("Buttons")->addComponent<GameMainmenu>();
    }
    std::vector<std::string> engineErrors() { return ts::test::engineErrors(w.log()); }
    // Runs frames until a pending scene load has taken effect.
    void settle() {
        for (int i = 0; i < 3; ++i) w.frame();
    }
};

}  // namespace

TEST_F(Buttons, GameManagerRegistersItselfFindsTheControlsAndResetsTheScore) {
    // A score other than 0 going in, so the 0 checked below has to come from the battle's
    // start-up.
    TankGame::PlayerScore = 9;
    w.time().timeScale = 0.5f;
    battle();
    GameManager& manager = *TankGame::TankGameManager;
    EXPECT_EQ(manager.TankControl.get(), w.findObjectOfType<TankController>());
    EXPECT_EQ(manager.HUD.get(), w.findObjectOfType<TankHUD>());
    EXPECT_EQ(TankGame::PlayerScore, 0);
    EXPECT_EQ(w.time().targetFrameRate, 120);
    EXPECT_TRUE(engineErrors().empty());
}

// Outside a battle the manager's pause stops time and frees the cursor, with no panel.
TEST_F(Buttons, PauseWithoutABattleStopsTimeWithoutAPanel) {
    auto* manager = w.createObject("Manager")->addComponent<GameManager>();
    w.frame();
    setCursorLock(w, true);
    manager->Pause();
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_FALSE(cursorLocked(w));
}

// Mend: in a battle the Escape key's pause (through the manager) is the battle's own, by the
// pause button's rule. In the loading step, where the button does nothing, time runs on (it
// stopped with no panel, and the start button never came); once the battle runs, the pause
// panel comes up with time stopped and the cursor free.
TEST_F(Buttons, EscapeInABattlePausesByThePauseButtonsRule) {
    w.store().setInt(keys::normal, 1);
    battle();
    w.frame();
    ASSERT_TRUE(cursorLocked(w));
    w.input->tap("Escape");
    w.runFrames(2);
    EXPECT_EQ(w.time().timeScale, 1) << "the loading step";
    EXPECT_FALSE(w.findByPath("Canvas/PausePanel")->activeSelf());

    GameObject* start = w.findByPath("Canvas/StartPanel/Startbtn");
    ASSERT_TRUE(w.runUntil([&] { return start->activeInHierarchy(); }, 5));
    ASSERT_TRUE(w.service<UiService>().click(*start->getComponent<Button>()));
    w.runFrames(2);
    ASSERT_TRUE(cursorLocked(w));
    w.input->tap("Escape");
    w.runFrames(2);
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_FALSE(cursorLocked(w));
    EXPECT_TRUE(w.findByPath("Canvas/PausePanel")->activeSelf());
    EXPECT_TRUE(engineErrors().empty());
}

TEST_F(Buttons, ContinueWithALiveVehicleOnlySetsTheTimeScaleToOne) {
    battle();
    w.time().timeScale = 0;
    menu->Continue();
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_FALSE(w.loadPending());
    settle();
    EXPECT_EQ(w.sceneName(), "Battlefield");
    EXPECT_TRUE(TankGame::TankGameManager->TankControl->TargetTank);
}

TEST_F(Buttons, ContinueWithTheVehicleGoneReloadsTheBattle) {
    battle();
    // Only the tank goes. The manager stays, which is why Continue can reload here instead of
    // failing as it does without a manager.
    w.destroy(&TankGame::TankGameManager->TankControl->TargetTank->gameObject());
    w.frame();
    w.time().timeScale = 0;
    menu->Continue();
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_TRUE(w.loadPending());
    // The reload brings back a scene of the same name, so the name alone would prove nothing. The
    // count is read while the load is still pending and must then rise by exactly one.
    std::uint64_t loads = w.loadsCompleted();
    settle();
    EXPECT_EQ(w.loadsCompleted(), loads + 1);
    EXPECT_EQ(w.sceneName(), "Battlefield");
}

TEST_F(Buttons, ContinueWithoutAGameManagerIsAnEngineErrorBeforeTheTimeScale) {
    auto* lone = w.createObject("Buttons")->addComponent<GameMainmenu>();
    // The component's start sets the time scale to 1, so it has to be over before the 0 is
    // written.
    w.frame();
    w.time().timeScale = 0;
    // Called through the world, where the failure ends as one engine error in the log. The time
    // scale still at 0 shows that Continue needs the manager before it gets to setting the time.
    w.callOperation(*lone, "Continue");
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_EQ(engineErrors().size(), 1u);
    EXPECT_FALSE(w.loadPending());
}

TEST_F(Buttons, GameOverFromTheManagerKeepsAStoppedTimeAndFromTheButtonsStartsIt) {
    battle();
    w.frame();  // the buttons' own start sets the time scale to 1
    w.time().timeScale = 0;
    TankGame::TankGameManager->GameOver();
    w.frame();  // the load takes effect at the end of this frame
    EXPECT_EQ(w.sceneName(), "GameOver");
    EXPECT_EQ(w.time().timeScale, 0);
    w.frame();  // the game-over scene's own buttons start time again
    EXPECT_EQ(w.time().timeScale, 1);

    // A second world without a battle: the buttons' GameOver needs no manager, unlike Continue.
    GameWorld g;
    auto* buttons = g.createObject("Buttons")->addComponent<GameMainmenu>();
    g.frame();
    g.time().timeScale = 0;
    buttons->GameOver();
    // Read before another frame runs, so the 1 comes from GameOver itself and not from the start
    // of buttons in the loaded scene.
    EXPECT_EQ(g.time().timeScale, 1);
    for (int i = 0; i < 3; ++i) g.frame();
    EXPECT_EQ(g.sceneName(), "GameOver");
}

TEST_F(Buttons, GameOverSceneShowsTheScoreAndItsButtonsLeadOn) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (Case c : std::vector<Case>{{"PlayAgain", "Battlefield"}, {"MainMenu", "Menu"}}) {
        GameWorld g;
        g.loadSceneNow(2);
        g.frame();
        EXPECT_EQ(g.sceneName(), "GameOver");
        EXPECT_EQ(g.findByPath("Canvas/Score")->getComponent<Text>()->text, "0");
        EXPECT_FALSE(cursorLocked(g));
        EXPECT_EQ(g.time().timeScale, 1);
        ASSERT_TRUE(
            g.service<UiService>().click(*g.findByPath("Canvas/" + std::string(c.button))->getComponent<Button>()));
        for (int i = 0; i < 3; ++i) g.frame();
        EXPECT_EQ(g.sceneName(), c.scene) << c.button;
    }
    GameWorld g;
    g.loadSceneNow(2);
    g.frame();
    ASSERT_TRUE(g.service<UiService>().click(*g.findByPath("Canvas/Exit")->getComponent<Button>()));
    g.frame();
    EXPECT_TRUE(g.quitRequested());
}

TEST_F(Buttons, GameOverScoreWritesTheScoreOnlyWhenItHasAText) {
    auto* score = w.createObject("Score")->addComponent<GameOverScore>();
    w.frame();  // no text: nothing to do, nothing fails
    Text* text = w.createObject("Text")->addComponent<Text>();
    // A mark that no score would produce, so the 12 must have been written by the component. The
    // component gets its text after a frame has already run without one, so it has to look at
    // ScoreText again later, not just at its start.
    text->text = "-";
    score->ScoreText = text;
    TankGame::PlayerScore = 12;
    w.frame();
    EXPECT_EQ(text->text, "12");
    EXPECT_TRUE(engineErrors().empty());
}

TEST_F(Buttons, MenuAndBattleButtonsLoadByName) {
    struct Case {
        void (GameMainmenu::*op)();
        const char* scene;
    };
    for (Case c : std::vector<Case>{{&GameMainmenu::BackToMainmenu, "Menu"}, {&GameMainmenu::Play, "Battlefield"}}) {
        GameWorld g;
        auto* buttons = g.createObject("Buttons")->addComponent<GameMainmenu>();
        g.frame();
        (buttons->*c.op)();
        for (int i = 0; i < 3; ++i) g.frame();
        EXPECT_EQ(g.sceneName(), c.scene);
    }
}
