// Ai_Damaged: a ground enemy's health. Each hit costs the enemy its own Damage; the hit that
// takes My_Health to 0 or below leaves an upright dead body, adds a kill on the battle
// controller, rewrites the kill counter and removes the enemy at the end of the frame. A hit
// that wounds flashes the body; the killing one blows it apart in debris and smoke.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <algorithm>

class Ai_Damaged : public ts::Component {
    TS_COMPONENT(Ai_Damaged)

    bool Im_Hit = false;                // set by every hit, never cleared
    float Damage = 0;                   // health lost per hit
    float My_Health = 0;                // current health; the scene value is the starting health
    ts::Ref<ts::GameObject> Dead_Dear;  // the dead-body template

    void describe(ts::Fields& f) override {
        f("Im_Hit", Im_Hit);
        f("Damage", Damage);
        f("My_Health", My_Health);
        f("Dead_Dear", Dead_Dear);
    }

    // One hit.
    void Get_Damage();
    // Ends a wound's flash.
    void HitFlashOff();

    // The most health the enemy has had (health only falls: its starting health), and what
    // is left of it, for its health bar.
    float fullHealth() const { return std::max(fullHealth_, My_Health); }
    float healthFraction() const { return fullHealth() > 0 ? My_Health / fullHealth() : 0; }

private:
    float fullHealth_ = 0;
};
