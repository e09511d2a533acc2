// GameMainmenu: the button operations.
#include "frontend/GameMainmenu.h"

#include "common/Scenes.h"
#include "platform/core/World.h"
#include "platform/kits/CursorLock.h"
#include "vehicle/GameManager.h"
#include "vehicle/TankGame.h"

using namespace ts;

// Buttons reach these operations by the names registered here, to change scene, resume the battle
// or quit. The time scale is shared by the whole world, so start, Continue and GameOver each set
// it back to 1.
TS_REGISTER(GameMainmenu, Component) {
    ops("BackToMainmenu", &GameMainmenu::BackToMainmenu);
    ops("Play", &GameMainmenu::Play);
    ops("Continue", &GameMainmenu::Continue);
    ops("GameOver", &GameMainmenu::GameOver);
    ops("ExitGame", &GameMainmenu::ExitGame);
    ops("GetProject", &GameMainmenu::GetProject);
}

void GameMainmenu::start() {
    world().time().timeScale = 1;
    setCursorLock(world(), false);
}

void GameMainmenu::BackToMainmenu() { world().loadScene(Scenes::Menu.name); }

void GameMainmenu::Play() { world().loadScene(Scenes::Battlefield.name); }

// Needs a live TankGameManager, since it is dereferenced before anything is tested.
void GameMainmenu::Continue() {
    GameManager& manager = *TankGame::TankGameManager;
    // Without a target tank there is no battle to resume, so the battlefield is loaded afresh;
    // otherwise hiding the menu is enough.
    if (!manager.TankControl->TargetTank) world().loadScene(Scenes::Battlefield.name);
    else manager.HUD->ShowMenu(false);
    world().time().timeScale = 1;
}

void GameMainmenu::GameOver() {
    world().time().timeScale = 1;
    world().loadScene(Scenes::GameOver.name);
}

void GameMainmenu::ExitGame() { world().quit(); }

void GameMainmenu::GetProject() {}
