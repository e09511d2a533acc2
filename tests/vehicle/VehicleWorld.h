// A small world for the vehicle tests, built in code: a stand-in battle controller (its set-up
// never runs; health bar, hit sound, reload bar and kill counter are real widgets) and
// vehicles in the shape the templates give them - tracks, turret with gun and launchers,
// and the body with its animation controller as child 2.
#pragma once

#include "battle/GameController.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSource.h"
#include "platform/kits/TrackAnimation.h"
#include "platform/kits/WeaponController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/LogLines.h"
#include "support/TestWorld.h"
#include "vehicle/Tank.h"

#include <string>
#include <vector>

namespace ts::test {

struct VehicleOptions {
    std::string tag = "Player";
    bool turret = true;
    bool gun = true;
    bool weapon = true;  // a weapon controller with two launchers under the gun
    bool body = true;    // the animation controller on child 2
    bool engine = true;  // the engine sound on the vehicle's own object
    Vec3 position{0, 0, 0};
};

struct Vehicle {
    Tank* tank = nullptr;
    GameObject* root = nullptr;
    GameObject* turret = nullptr;
    GameObject* gun = nullptr;
    AnimationController* body = nullptr;
    WeaponController* weapon = nullptr;
    std::vector<WeaponLauncher*> launchers;
    TrackAnimation* track = nullptr;
    AudioSource* engine = nullptr;

    bool flag(const char* name) const { return body->getBool(name); }
};

class VehicleWorld : public TestWorld {
public:
    explicit VehicleWorld(float step = 1.f / 60.f) : TestWorld(step) {
        GameObject* game = createObject("Game");
        controller = game->addComponent<GameController>();
        controller->setEnabled(false);  // a stand-in: only its fields and operations are used
        healthBar = createObject("Health", game)->addComponent<Slider>();
        healthBar->setValue(1);
        hitSound = createObject("HitSound", game)->addComponent<AudioSource>();
        reloadBar = createObject("Reload", game)->addComponent<Image>();
        reloadBar->filled = true;
        reloadBar->setFillAmount(0);
        counter = createObject("Count", game)->addComponent<Text>();
        controller->PlayerHealth = healthBar;
        controller->HitSound = hitSound;
        controller->Reloadslider = reloadBar;
        controller->Enemytextfield = counter;
        controller->ThisPlayerHealth = 100;
        GameController::_instance = controller;
    }

    Vehicle vehicle(const std::string& name, const VehicleOptions& o = {}) {
        Vehicle v;
        beginBatch();
        v.root = createObject(name);
        v.root->tag = o.tag;
        v.root->transform().setPosition(o.position);
        GameObject* tracks = createObject("Tracks", v.root);
        v.track = tracks->addComponent<TrackAnimation>();
        GameObject* turretSlot = createObject("Turret", v.root);
        turretSlot->transform().setLocalPosition({0, 1, 0});
        GameObject* gunParent = turretSlot;
        if (o.turret) v.turret = turretSlot;
        if (o.gun) {
            v.gun = createObject("Gun", gunParent);
            v.gun->transform().setLocalPosition({0, 0.2f, 0.5f});
            if (o.weapon) {
                v.weapon = v.gun->addComponent<WeaponController>();
                for (const char* n : {"Cannon", "MachineGun"}) {
                    GameObject* l = createObject(n, v.gun);
                    l->transform().setLocalPosition({0, 0, 2});
                    v.launchers.push_back(l->addComponent<WeaponLauncher>());
                }
            }
        }
        GameObject* bodyObj = createObject("Body", v.root);
        if (o.body) v.body = bodyObj->addComponent<AnimationController>();
        if (o.engine) {
            v.engine = v.root->addComponent<AudioSource>();
            v.engine->clip = "engine";
        }
        v.tank = v.root->addComponent<Tank>();
        v.tank->Turret = v.turret;
        v.tank->MainGun = v.gun;
        endBatch();
        return v;
    }

    float dt() const { return time().fixedStep; }

    std::vector<std::string> linesStartingWith(const std::string& prefix) const {
        return ts::test::linesStartingWith(log(), prefix);
    }
    std::vector<std::string> engineErrors() const { return ts::test::engineErrors(log()); }

    GameController* controller = nullptr;
    Slider* healthBar = nullptr;
    AudioSource* hitSound = nullptr;
    Image* reloadBar = nullptr;
    Text* counter = nullptr;
};

// A turned-over vehicle: rolled `degrees` about its forward axis.
inline void roll(Tank& t, float degrees) { t.transform().setRotation(math::euler(0, 0, degrees)); }

}  // namespace ts::test
