// GameManager: the battle scene's game-flow keeper for the vehicle controls. Registers
// itself in TankGame, finds the player's controller and HUD, resets the score, and offers
// pause and the way to the game-over scene.
#pragma once

#include "platform/core/Component.h"
#include "vehicle/TankController.h"
#include "vehicle/TankHUD.h"

class GameManager : public ts::Component {
    TS_COMPONENT(GameManager)

    // Both overwritten when the component starts.
    ts::Ref<TankController> TankControl;
    ts::Ref<TankHUD> HUD;

    void describe(ts::Fields& f) override {
        f("TankControl", TankControl);
        f("HUD", HUD);
    }
    void start() override;
    void update() override;

    void NewGame();
    void AddPlayerScore();
    void GameOver();
    void Pause();
};
