// LineOfFire: where the current weapon's next shot goes, traced along the very line its shell
// flies - from the launcher's muzzle along its forward, its first stretch reaching back along
// the barrel to the gun's pivot as the shell's first sweep does, as far as the shell can fly
// (its speed times its lifetime) - and whether what it meets first takes damage from it.
// The reticle draws it; the aim help and the automated players read it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/kits/WeaponController.h"

struct LineOfFire {
    ts::Vec3 origin{0, 0, 0};          // where the shell's first sweep starts
    ts::Vec3 direction{0, 0, 1};       // unit
    float reach = 0;                   // from the origin
    ts::Vec3 point{0, 0, 0};           // the first thing on the line, else the end of the reach
    float range = 0;                   // from the muzzle to `point`
    ts::GameObject* struck = nullptr;  // the collider's object it meets; null when none
    bool damaging = false;             // `struck` takes damage from this weapon's shots

    // The line of `launcher`, as its shell would fly it if it left now.
    static LineOfFire trace(const ts::WeaponLauncher& launcher);
    // The line only, without looking for what it meets (point and range at the reach).
    static LineOfFire line(const ts::WeaponLauncher& launcher);
    // Whether a shot of `launcher` landing on `collider` damages something: a chasing enemy's
    // own health (the player's shots), or a live component that takes the weapon kit's hits,
    // on a target the launcher's tags allow.
    static bool takesDamage(const ts::GameObject& collider, const ts::WeaponLauncher& launcher);
};
