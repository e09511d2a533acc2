// The first-person kit: a player that walks, looks and has health, and its weapon, which
// shoots rays. What the battle needs of them goes through the world's KitHooks: the health
// fraction after damage or healing, the death, the chasing enemies' bites (40 points each),
// whether it may be hurt at all now, and the weapon's hits on enemies.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/kits/DamageBase.h"

#include <string>

namespace ts {

class FirstPersonWeapon;

class FirstPersonPlayer : public Component {
    TS_COMPONENT(FirstPersonPlayer)

    int MaxHealth = 100;
    float WalkSpeed = 5;     // world units per second at full stick
    float LookSpeed = 120;   // degrees per second at full look deflection
    float PitchLimit = 80;   // degrees up and down
    float EyeHeight = 1.6f;  // the head above the feet (the object's origin)
    float Radius = 0.4f;     // kept from walls
    int BiteDamage = 40;     // per bite of a chasing enemy
    Ref<GameObject> Head;    // pitches for looking; empty: made at awake, with a camera
    bool AutoWeapon = true;  // give the head a weapon when the player has none

    void describe(Fields& f) override;
    void awake() override;
    void update() override;

    int health() const { return health_; }
    float healthFraction() const { return MaxHealth > 0 ? static_cast<float>(health_) / MaxHealth : 0.f; }
    bool dead() const { return dead_; }
    float pitch() const { return pitch_; }

    // Loses `amount` (nothing once dead), reports the fraction, and dies at 0 or below.
    void takeDamage(int amount);
    // Gains up to the maximum (nothing once dead) and reports the fraction.
    void heal(int amount);
    // One walking and looking step from stick values (x right, y forward / up).
    void walk(const Vec2& move, float dt);
    void look(const Vec2& delta, float dt);

    // Messages: a projectile's hit, and healing by name.
    void ApplyDamage(DamagePack pack) { takeDamage(pack.Damage); }
    void Heal(int amount) { heal(amount); }

private:
    void report();
    void die();

    int health_ = 0;
    bool dead_ = false;
    float pitch_ = 0;
};

class FirstPersonWeapon : public Component {
    TS_COMPONENT(FirstPersonWeapon)

    float FireInterval = 0.15f;  // seconds between shots
    int Ammo = 30;
    int AmmoMax = 30;
    float ReloadTime = 1.5f;       // starts when the magazine runs dry
    float Range = 120;             // world units
    int Damage = 25;               // the pack delivered to objects that take "ApplyDamage"
    Ref<GameObject> ImpactEffect;  // template spawned where a shot hits (may be empty)
    std::string FireButton = "Fire1";
    std::string ShotClip = "shot";

    void describe(Fields& f) override;
    void update() override;

    // One shot along the weapon's forward if the interval, ammunition and reload allow.
    // True when a shot left (hit or not).
    bool fire();
    bool reloading() const { return reloading_; }
    float reloadProgress() const;
    int hits() const { return hits_; }

    void Fire() { fire(); }

private:
    double nextShot_ = -1e30;
    double reloadEnds_ = 0;
    bool reloading_ = false;
    int hits_ = 0;
};

}  // namespace ts
