// BattleHooks: the kits' hooks as the battle answers them, and the battle controller's set-up
// of the enemies.
#include "enemies/BattleHooks.h"

#include "battle/GameController.h"
#include "enemies/Ai_Damaged.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "enemies/Spawner.h"
#include "platform/core/World.h"
#include "platform/kits/GameHooks.h"

using namespace ts;

TS_REGISTER(BattleHooks, Component) {}

namespace {
// Installed once, before any world runs: the controller calls it from its own set-up.
[[maybe_unused]] const bool kEnemySetUpInstalled = [] {
    GameController::enemySetUp.forgetBite = [] { EnemyNavMeshMovement::ApplyDamageToPlayer = false; };
    GameController::enemySetUp.limitSpawners = &BattleHooks::limitSpawners;
    return true;
}();
}  // namespace

void BattleHooks::limitSpawners(GameController& controller, int limit) {
    // Every child of every group that carries a spawner gets the limit.
    for (auto& group : controller.Enemyspawner) {
        if (!group) continue;
        for (auto& child : group->children())
            if (auto* spawner = child->getComponent<Spawner>()) spawner->MaxSpwawn = limit;
    }
}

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
    hooks.hitDamageable = [](GameObject& hitObject) { return hitEnemyHealth(hitObject); };
    // The chasing enemies take hits only through their own health; the player's shells give
    // them one such hit. Other owners' shells do not, so enemy tanks never earn the player kills.
    hooks.onProjectileHit = [](GameObject& hitObject, const DamagePack& pack) {
        GameObject* owner = pack.Owner.get();
        if (owner && owner->tag == "Player") hitEnemyHealth(hitObject);
    };
}
