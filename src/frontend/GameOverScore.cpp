// GameOverScore: writes TankGame's score every frame.
#include "frontend/GameOverScore.h"

#include "vehicle/TankGame.h"

#include <string>

using namespace ts;

TS_REGISTER(GameOverScore, Component) {}

void GameOverScore::update() {
    if (ScoreText) ScoreText->text = std::to_string(TankGame::PlayerScore);
}
