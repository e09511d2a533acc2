// Tank: the vehicle - a body that drives over the ground (by stick or after an AI navigator),
// a turret and main gun that aim (by stick or at a point), weapons, and hit points taken from
// shells and from the chasing enemies' bites. One class for the player's vehicle and for the
// AI-driven ones; the AI driver reaches it through the kit's DrivableVehicle interface.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/kits/DamageBase.h"
#include "platform/kits/GameHooks.h"
#include "platform/kits/TrackAnimation.h"
#include "platform/kits/WeaponController.h"

class Tank : public ts::DamageBase, public ts::DrivableVehicle {
    TS_COMPONENT(Tank)

    ts::Ref<ts::GameObject> Turret;
    ts::Ref<ts::GameObject> MainGun;
    ts::Vec3 TurretBaseAxis{0, 1, 0};   // weight of the turret's yaw per local Euler axis
    ts::Vec3 MainGunBaseAxis{1, 0, 0};  // weight of the gun's pitch per local Euler axis
    float TurretSpeed = 20;             // aiming rate of turret and gun
    float TankSpeed = 5;                // units per second at full throttle
    float TurnSpeed = 20;               // degrees per second at full steering (Move); smoothing rate (MoveTo)
    float MaingunMinTurnX = -10;        // gun pitch limits of stick aiming, degrees
    float MaingunMaxTurnX = 45;
    float MaingunMinTurnY = -20;  // turret yaw limits of stick aiming, degrees
    float MaingunMaxTurnY = 20;
    float FlipRatio = 0.7f;  // tilted when up . world up falls below this
    ts::Ref<ts::WeaponController> weapon;
    ts::Ref<ts::GameObject> LatestHit;  // owner of the last damage pack taken
    float AimingAngle = 0;              // remaining aim error of the last point aim, degrees

    void describe(ts::Fields& f) override;

    void awake() override;
    void start() override;
    void update() override;

    // Driving: the stick (x steering, positive right; y throttle, positive forwards), or one
    // step after the navigator's heading at full speed. Both do nothing while tilted.
    void Move(ts::Vec2 moveVector);
    void MoveTo(ts::GameObject& navigator);
    bool tilted() const;

    // Aiming: by stick (x yaw, y pitch), within the limits and at once; or smoothly towards
    // a world point, leaving the remaining error in AimingAngle.
    void Aim(ts::Vec2 aimVector);
    void Aim(const ts::Vec3& target);

    // Weapons and damage.
    void FireWeapon();
    void Firedisable();
    void FireWeapon(int index);
    void SwitchWeapon();
    void ApplyDamage(ts::DamagePack pack);
    void ApplyPlayerDamage(int damage);
    void Hitfalse();

    // What the AI driver drives through.
    void moveTo(ts::GameObject& navigator) override { MoveTo(navigator); }
    void aim(const ts::Vec3& target) override { Aim(target); }
    void fireWeapon() override;
    float aimingAngle() const override { return AimingAngle; }
    float speed() const override { return TankSpeed; }
    ts::WeaponController* weaponController() const override { return weapon.get(); }

    // Private aiming state, for tests and tools.
    float stickPitch() const { return rotationX; }
    float stickYaw() const { return rotationY; }

private:
    // The player's vehicle while the battle lets nothing hurt it (before the start, once the
    // goal is met or the battle is over): shells, bites and tilt cost it nothing.
    bool armourHeld() const;
    void setBody(const char* parameter, bool value);
    void engineSound();
    void reportHealth();

    float rotationX = 0;
    float rotationY = 0;
    ts::Vec3 turrentEulerAngle{0, 0, 0};
    ts::Vec3 maingunEulerAngle{0, 0, 0};
    ts::Ref<ts::TrackAnimation> track;
    ts::Ref<ts::AudioSource> audioSource;
    ts::Vec3 positionTemp{0, 0, 0};
    ts::Vec3 previoustransform{0, 0, 0};
};
