// BattleHooks: the kits' hooks as the battle answers them.
#include "enemies/BattleHooks.h"

#include "battle/BattleFlow.h"
#include "battle/GameController.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/core/World.h"
#include "platform/kits/KitHooks.h"

using namespace ts;

TS_REGISTER(BattleHooks, Component) {}

void BattleHooks::awake() { wire(world()); }

bool BattleHooks::hitEnemyHealth(GameObject& hitObject) {
    auto* health = hitObject.getComponent<Ai_Damaged>();
    if (!health) return false;
    hitObject.world().log().write("Yes Its Working");
    health->Get_Damage();
    return true;
}

void BattleHooks::wire(World& world) {
    KitHooks& hooks = world.service<KitHooks>();
    hooks.reportHealth = [](float fraction) { GameController::_instance->UpdateHealth(fraction); };
    hooks.reportDeath = [] { GameController::_instance->failbool = true; };
    hooks.consumeBite = [] {
        if (!EnemyNavMeshMovement::ApplyDamageToPlayer) return false;
        EnemyNavMeshMovement::ApplyDamageToPlayer = false;
        return true;
    };
    // Bites and shells cost the first-person player nothing while the battle lets nothing
    // hurt the player (before the start, once won or over), as they cost the vehicle nothing.
    hooks.playerMayBeHurt = [&world] {
        const BattleFlow* flow = BattleFlow::find(world);
        return !flow || flow->playerCanBeHurt();
    };
    hooks.hitDamageable = [](GameObject& hitObject) { return hitEnemyHealth(hitObject); };
    // The chasing enemies take hits only through their own health; the player's shells give
    // them one such hit. Other owners' shells do not, so enemy tanks never earn the player kills.
    hooks.onProjectileHit = [](GameObject& hitObject, const DamagePack& pack) {
        GameObject* owner = pack.Owner.get();
        if (owner && owner->tag == "Player") hitEnemyHealth(hitObject);
    };
}
