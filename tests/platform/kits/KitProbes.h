// Stand-ins for the game in the kit tests: a recorder of the weapon kit's messages, a
// derived damage base with its own hit handling, an enemy health that takes hits only one at
// a time (as the chasing enemies' does), a vehicle the AI driver can drive and a player
// marker the tank camera reads.
#pragma once

#include "platform/kits/AIDriver.h"
#include "platform/kits/DamageBase.h"
#include "platform/kits/GameHooks.h"
#include "platform/kits/KitHooks.h"
#include "platform/kits/WeaponController.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ts::test {

// Notes "OnDead" and every "ApplyDamage" pack its object receives, with what it saw then.
class MessageLog : public Component {
    TS_COMPONENT(MessageLog)
public:
    std::vector<std::string> events;
    std::vector<DamagePack> packs;
    int effectsAtDeath = -1;  // copies of the effect in the scene when "OnDead" arrived
    bool destroyPending = false;
    void OnDead();
    void ApplyDamage(DamagePack p) {
        events.push_back("ApplyDamage " + std::to_string(p.Damage));
        packs.push_back(p);
    }
};

// A derived damage base whose own hit handling takes half and calls the death itself.
class ArmouredProbe : public DamageBase {
    TS_COMPONENT(ArmouredProbe)
public:
    int hits = 0;
    void ApplyDamage(DamagePack p) {
        if (HP < 0) return;
        ++hits;
        HP -= p.Damage / 2;
        if (HP <= 0) death();
    }
};

// An enemy health that only takes whole hits through GetDamage(), two to kill.
class EnemyHealthProbe : public Component {
    TS_COMPONENT(EnemyHealthProbe)
public:
    int health = 2;
    static inline int kills = 0;
    void GetDamage() {
        if (--health <= 0) {
            ++kills;
            world().destroy(&gameObject());
        }
    }
};

// A vehicle for the AI driver: drives after the navigator's heading at its speed, records
// every call, and reports whatever aim error the test sets.
class FakeVehicle : public Component, public DrivableVehicle {
    TS_COMPONENT(FakeVehicle)
public:
    float Speed = 5;
    float error = 90;
    int moves = 0;
    int shots = 0;
    int aims = 0;
    Vec3 lastAim{0, 0, 0};
    Ref<WeaponController> weapon;

    void awake() override { weapon = gameObject().getComponentInChildren<WeaponController>(true); }
    void moveTo(GameObject& navigator) override;
    void aim(const Vec3& target) override {
        ++aims;
        lastAim = target;
    }
    void fireWeapon() override {
        ++shots;
        if (weapon) weapon->fireCurrent();
    }
    float aimingAngle() const override { return error; }
    float speed() const override { return Speed; }
    WeaponController* weaponController() const override { return weapon.get(); }
};

// The player's vehicle marker as the tank camera reads it.
class FakePlayer : public Component, public PlayerVehicleInfo {
    TS_COMPONENT(FakePlayer)
public:
    Ref<GameObject> vehicle, gun, tower;
    GameObject* vehicleObject() const override { return vehicle.get(); }
    GameObject* mainGun() const override { return gun.get(); }
    GameObject* turret() const override { return tower.get(); }
    // A marker makes itself known while enabled, as the game's does.
    void onEnable() override { world().service<KitHooks>().playerVehicles.push_back(this); }
    void onDisable() override { std::erase(world().service<KitHooks>().playerVehicles, this); }
};

// Runs a test's check in its own update, wherever the frame puts it among the others.
class UpdateProbe : public Component {
    TS_COMPONENT(UpdateProbe)
public:
    std::function<void()> onUpdate;
    void update() override {
        if (onUpdate) onUpdate();
    }
};

inline GameObject* place(TestWorld& w, const std::string& name, const Vec3& pos, GameObject* parent = nullptr) {
    GameObject* o = w.createObject(name, parent);
    o->transform().setPosition(pos);
    return o;
}

inline GameObject* solidBox(TestWorld& w, const std::string& name, const Vec3& pos, const Vec3& size) {
    GameObject* o = place(w, name, pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
}

}  // namespace ts::test
