// GameManager: start-up registration, the score reset, pause and game over.
#include "vehicle/GameManager.h"

#include "vehicle/TankGame.h"
#include "platform/core/World.h"
#include "platform/kits/CursorLock.h"
#include "common/Scenes.h"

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

void GameManager::Pause() {
    setCursorLock(world(), false);
    world().time().timeScale = 0;
    if (HUD) HUD->ShowMenu(true);
}
