// GameManager: start-up registration, the score reset, pause and game over.
#include "vehicle/GameManager.h"

#include "battle/BattleFlow.h"
#include "common/Scenes.h"
#include "platform/core/World.h"
#include "platform/kits/CursorLock.h"
#include "vehicle/TankGame.h"

using namespace ts;

namespace {
constexpr int kTargetFrameRate = 120;
}

TS_REGISTER(GameManager, Component) {
    ops("NewGame", &GameManager::NewGame);
    ops("AddPlayerScore", &GameManager::AddPlayerScore);
    ops("GameOver", &GameManager::GameOver);
    ops("Pause", &GameManager::Pause);
}

void GameManager::start() {
    World& w = world();
    w.time().timeScale = 1;
    w.time().targetFrameRate = kTargetFrameRate;
    TankGame::TankGameManager = this;
    TankControl = w.findObjectOfType<TankController>();
    HUD = w.findObjectOfType<TankHUD>();
    TankGame::PlayerScore = 0;
}

void GameManager::update() {
    if (TankControl && !TankControl->TargetTank) HUD->ShowMenu(true);
}

void GameManager::NewGame() { TankGame::PlayerScore = 0; }

void GameManager::AddPlayerScore() {}

// Leaves the time scale as it is: a game over from a pause arrives with time stopped.
void GameManager::GameOver() { world().loadScene(Scenes::GameOver.name); }

// Inside a battle the pause is the battle's own, by the pause button's rule: its panel with
// RESUME while the battle runs, nothing where the button does nothing. Stopping time with no
// panel left the loading step, a declined offer or a running battle with no way on. It is
// taken at the battle's next step, so the key that asked for it never also presses RESUME.
void GameManager::Pause() {
    World& w = world();
    setCursorLock(w, false);
    if (BattleFlow* flow = w.findService<BattleFlow>(); flow && flow->phase() != BattlePhase::None)
        flow->requestPause(w.time().frameCount);
    else w.time().timeScale = 0;
    if (HUD) HUD->ShowMenu(true);
}
