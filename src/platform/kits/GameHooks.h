// The small interfaces the game's components implement for the kits (a vehicle the AI
// driver can drive, the player's vehicle as the tank camera sees it); the hooks the game
// wires into the kits are the KitHooks service (KitHooks.h).
#pragma once

#include "platform/core/Math.h"

namespace ts {

class GameObject;
class WeaponController;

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
