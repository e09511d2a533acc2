// The weapon kit's damage taking: the hit record a weapon delivers (DamagePack) and the
// base component with hit points that dies once per life - effect, back to its pool or
// destroyed, then "OnDead" to every component of the object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace ts {

class ObjectPool;

// One hit: the amount and the object that dealt it (the shooter's topmost object).
struct DamagePack {
    int Damage = 0;
    Ref<GameObject> Owner;

    void describe(Fields& f) {
        f("Damage", Damage);
        f("Owner", Owner);
    }
};

class DamageBase : public Component {
    TS_COMPONENT(DamageBase)

    Ref<GameObject> Effect;  // template spawned where the object dies (may be empty)
    int HP = 100;

    void describe(Fields& f) override {
        f("Effect", Effect);
        f("HP", HP);
        f.state("dead", dead_);
    }

    // Nothing while HP is below 0; else HP falls by the amount, and at 0 or less the death.
    void applyDamage(int amount);
    // Once per life: the effect, back to the pool (or destroyed at the end of the frame),
    // then "OnDead" to every component of the object. A second call in the same life does
    // nothing, so a hit at 0 HP or a derived class's own death call cannot kill twice.
    void death();
    bool dead() const { return dead_; }
    // A pooled object taken again: a new life. HP is left as it is.
    void revive() { dead_ = false; }

    // The message form of a hit: "ApplyDamage" with a DamagePack.
    void ApplyDamage(DamagePack pack) { applyDamage(pack.Damage); }

private:
    friend class ObjectPool;
    // The pool entry: the template this object was taken from (0 when not pooled).
    std::uint64_t poolKey_ = 0;
    bool dead_ = false;
};

}  // namespace ts
