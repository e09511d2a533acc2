// BattleHooks: wires the kits' game hooks for a battle - the first-person player's health,
// death and bites into the battle controller, the chasing enemies' flag and the battle's
// phase, and enemy hits (the first-person weapon's, and the player's shells) into the
// enemies' own health.
#pragma once

#include "platform/core/Component.h"

namespace ts {
class GameObject;
class World;
}  // namespace ts

class BattleHooks : public ts::Component {
    TS_COMPONENT(BattleHooks)

    void awake() override;

    // Installs the hooks on a world (what awake does); usable without a scene object.
    static void wire(ts::World& world);
    // One hit on a chasing enemy's health, if the object carries one: logs
    // "Yes Its Working" and calls its Get_Damage. True when there was one.
    static bool hitEnemyHealth(ts::GameObject& hitObject);
};
