// AimAssist: the aim help of the player's tank, as shooters on phones and consoles give it.
// It acts on the aim input before the tank's stick aiming sees it (the aiming itself is
// untouched): when an enemy in sight lies within `Cone` degrees of the current weapon's line
// of fire, the input is slowed while the line crosses it (`Slowdown`), and within `PullRange`
// a gentle pull draws the line towards the enemy's middle (at most `MaxPull` of a full stick).
// An enemy behind a wall or a building gets no help: the line from the gun to it must meet
// the enemy first. Beside TankController, which calls it every frame it reads the aim.
#pragma once

#include "platform/core/GameObject.h"
#include "vehicle/Tank.h"

class AimAssist : public ts::Component {
    TS_COMPONENT(AimAssist)

    float Cone = 4;         // degrees beyond an enemy's edge within which the help acts
    float Range = 90;       // world units; enemies farther away get none
    float Slowdown = 0.4f;  // share of the input kept while the line of fire is on the enemy
    float PullRange = 30;   // world units; nearer enemies draw the aim
    float PullRate = 2.5f;  // per second: the share of the angle to the enemy's middle closed
    float MaxPull = 0.35f;  // the strongest pull, in units of a full stick

    void describe(ts::Fields& f) override;

    // The aim input (x yaw, y pitch, as the stick aiming takes them) with the help applied,
    // for `tank` this frame.
    ts::Vec2 adjust(Tank& tank, ts::Vec2 input);

    // What the last adjust settled on: the enemy, or null when it gave no help.
    ts::GameObject* target() const { return target_.get(); }

private:
    ts::Ref<ts::GameObject> target_;
};
