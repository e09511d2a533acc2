// GameOverScore: shows the player's score in the game-over scene.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

class GameOverScore : public ts::Component {
    TS_COMPONENT(GameOverScore)

    ts::Ref<ts::Text> ScoreText;  // may be left empty

    void describe(ts::Fields& f) override { f("ScoreText", ScoreText); }
    void update() override;
};
