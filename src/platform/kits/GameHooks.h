// Where the kits call into the game without knowing it: hooks the game wires into the
// world's KitHooks service, and the small interfaces its components implement (a vehicle
// the AI driver can drive, the player's vehicle as the tank camera sees it). Every hook may
// be left empty; the kits then carry on without it.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/kits/DamageBase.h"

#include <functional>
#include <vector>

namespace ts {

class WeaponController;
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

// A vehicle the AI driver can drive (the game's vehicle implements it).
class DrivableVehicle {
public:
    virtual ~DrivableVehicle() = default;
    // One drive step following the navigator's heading.
    virtual void moveTo(GameObject& navigator) = 0;
    // Turns turret and gun towards a world point.
    virtual void aim(const Vec3& target) = 0;
    virtual void fireWeapon() = 0;
    // The aim error left by the last aim, in degrees.
    virtual float aimingAngle() const = 0;
    // Driving speed at full throttle, units per second.
    virtual float speed() const = 0;
    virtual WeaponController* weaponController() const = 0;
};

// The player's vehicle as the tank camera reads it (the game's player marker implements it).
class PlayerVehicleInfo {
public:
    virtual ~PlayerVehicleInfo() = default;
    // The vehicle's object; null while there is none.
    virtual GameObject* vehicleObject() const = 0;
    virtual GameObject* mainGun() const = 0;  // may be null
    virtual GameObject* turret() const = 0;   // may be null
};

}  // namespace ts
