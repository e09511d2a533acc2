// Where the kits call into the game without knowing it: the hooks the game wires into the
// world's KitHooks service (a projectile's hit, the first-person player's health and death,
// the chasing enemies' bite, the player's vehicle markers). Every hook may be left empty; the
// kits then carry on without it.
#pragma once

#include "platform/core/World.h"
#include "platform/kits/DamageBase.h"

#include <functional>
#include <vector>

namespace ts {

class PlayerVehicleInfo;

class KitHooks : public Service {
public:
    explicit KitHooks(World&) {}

    // After a projectile (or its explosion) delivered "ApplyDamage" to an object.
    std::function<void(GameObject& hitObject, const DamagePack& pack)> onProjectileHit;

    // The first-person player: its health as a fraction of the maximum, after damage or
    // healing; its death (once).
    std::function<void(float fraction)> reportHealth;
    std::function<void()> reportDeath;
    // Takes a pending bite of the chasing enemies, if one is raised: true when there was one.
    std::function<bool()> consumeBite;
    // Whether the first-person player may lose health now (unset: always); damage it may not
    // take is ignored.
    std::function<bool()> playerMayBeHurt;
    // The first-person weapon hit an object: true when the object had the enemy health that
    // takes the hit (the game logs and delivers it).
    std::function<bool(GameObject& hitObject)> hitDamageable;

    // The player's vehicle markers while they are enabled, in the order they were (the game's
    // marker joins and leaves by itself): the tank camera reads the first without a search.
    std::vector<PlayerVehicleInfo*> playerVehicles;
};

}  // namespace ts
