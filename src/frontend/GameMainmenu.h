// GameMainmenu: scene buttons beside the vehicle controls - to the menu, the battle or the
// game-over scene, continue a paused game, quit.
#pragma once

#include "platform/core/Component.h"

class GameMainmenu : public ts::Component {
    TS_COMPONENT(GameMainmenu)

    void start() override;

    void BackToMainmenu();
    void Play();
    void Continue();
    void GameOver();
    void ExitGame();
    void GetProject();
};
