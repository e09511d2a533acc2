// TankGame: the shared record of the tank game's flow - the battle scene's GameManager
// (set when it starts) and the player's score (reset by every GameManager, raised by nothing).
#pragma once

#include "platform/core/Object.h"

class GameManager;

struct TankGame {
    static int PlayerScore;
    static ts::Ref<GameManager> TankGameManager;
};
