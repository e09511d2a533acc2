// EnemyNavMeshMovement: a ground enemy that re-plans a path to the player every frame, walks
// while the player is out of bite range and bites once a second inside it. A landed bite
// raises the class-wide ApplyDamageToPlayer flag, which the player's vehicle consumes.
#pragma once

#include "platform/core/Component.h"

class EnemyNavMeshMovement : public ts::Component {
    TS_COMPONENT(EnemyNavMeshMovement)

    int speed = 0;

    // A bite has landed and its damage has not yet been applied (one for the whole class).
    static bool ApplyDamageToPlayer;

    void describe(ts::Fields& f) override { f("speed", speed); }
};
