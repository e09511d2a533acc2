// EnemyNavMeshMovement registration and its class-wide bite flag.
#include "enemies/EnemyNavMeshMovement.h"

#include "platform/core/World.h"

bool EnemyNavMeshMovement::ApplyDamageToPlayer = false;

TS_STATIC_RESET(EnemyNavMeshMovement) { EnemyNavMeshMovement::ApplyDamageToPlayer = false; }

TS_REGISTER(EnemyNavMeshMovement, ts::Component) {}
