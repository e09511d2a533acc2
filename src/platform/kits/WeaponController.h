// The weapon kit's firing side: WeaponLauncher (one weapon: interval, ammunition, reload,
// projectile) and WeaponController (the ordered launchers under it, the current one,
// firing and switching). Shots are Projectile objects that fly through the physics world
// and deliver "ApplyDamage" with a DamagePack to the object they hit.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <string>
#include <vector>

namespace ts {

class WeaponLauncher : public Component {
    TS_COMPONENT(WeaponLauncher)

    float FireInterval = 0.5f;            // seconds of game time between two shots
    int Ammo = 10;                        // shots left before a reload
    int AmmoMax = 10;                     // a reload refills to this
    float ReloadTime = 2;                 // seconds; starts when the last shot leaves
    int Damage = 20;                      // per shot, in the DamagePack
    float ProjectileSpeed = 60;           // world units per second
    float ProjectileLifetime = 4;         // seconds before a shot that hit nothing ends
    float ExplosionRadius = 0;            // > 0: a hit also damages every object in this radius
    Ref<GameObject> Projectile;           // shot template with a Projectile component; empty: a built-in shell
    Ref<GameObject> Muzzle;               // where shots leave, along its forward; empty: this object
    std::vector<std::string> TargetTags;  // when set, only objects with one of these tags take damage
    Ref<GameObject> Owner;                // credited in the damage pack; empty: the topmost object
    std::string ShotClip = "shot";        // one-shot played on an AudioSource of this object, if any

    void describe(Fields& f) override;
    void awake() override;
    void onDestroy() override;

    // Fires one shot if the interval has passed, there is ammunition and no reload runs.
    // True when a shot left.
    bool fire();
    void Fire() { fire(); }
    bool reloading() const { return reloading_; }
    // Remaining fraction of the reload time: 1 when a reload starts, 0 when it ends (and
    // whenever no reload runs).
    float reloadProgress() const;
    // The object credited with this launcher's hits.
    GameObject* owner() const;
    int shotsFired() const { return shotsFired_; }
    // Ends a reload whose time is up. Every frame does this for every launcher before any
    // update runs, so readers never see a finished reload still counted as running.
    void refreshReload();

private:
    void finishReload();

    double nextShotTime_ = -1e30;
    double reloadEnds_ = 0;
    bool reloading_ = false;
    int shotsFired_ = 0;
};

class WeaponController : public Component {
    TS_COMPONENT(WeaponController)

    // The launchers in order; filled at awake from the children's launchers (in child
    // order) when the scene leaves it empty.
    std::vector<Ref<WeaponLauncher>> WeaponLists;
    int currentIndex = 0;
    std::vector<std::string> TargetTags;  // handed to every launcher (when not empty)

    void describe(Fields& f) override;
    void awake() override;
    void start() override;

    // Fires the current launcher (if its interval, ammunition and reload allow).
    void fireCurrent();
    // Makes `index` current, then fires it; an index past the list fires nothing.
    void fireByIndex(int index);
    // The next launcher becomes current (wrapping to 0 after the last); only it stays enabled.
    void switchWeapon();
    // The current launcher; null when the index is outside the list or the entry is empty.
    WeaponLauncher* currentWeapon() const;
    // Hands tags to the controller and its launchers (the AI driver's targets).
    void setTargetTags(const std::vector<std::string>& tags);
    // Enables only the current launcher.
    void showCurrent();

    // Operations by name for buttons and the scenario runner.
    void FireCurrent() { fireCurrent(); }
    void FireByIndex(int index) { fireByIndex(index); }
    void SwitchWeapon() { switchWeapon(); }

private:
    void collectLaunchers();
    bool collected_ = false;
};

}  // namespace ts
