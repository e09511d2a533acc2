// TankIsDead: on a vehicle the player can destroy. When the vehicle dies ("OnDead" from the
// damage base) it credits the battle with a kill if the player's vehicle dealt the last shell.
#pragma once

#include "platform/core/Component.h"

class TankIsDead : public ts::Component {
    TS_COMPONENT(TankIsDead)

    int ScorePlus = 1;  // no code reads it

    void describe(ts::Fields& f) override { f("ScorePlus", ScorePlus); }

    void OnDead();
};
