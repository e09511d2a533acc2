// TankGame: the record's storage; every new world starts with it fresh.
#include "vehicle/TankGame.h"

#include "platform/core/World.h"
#include "vehicle/GameManager.h"

int TankGame::PlayerScore = 0;
ts::Ref<GameManager> TankGame::TankGameManager;

TS_STATIC_RESET(TankGame) {
    TankGame::PlayerScore = 0;
    TankGame::TankGameManager = nullptr;
}
