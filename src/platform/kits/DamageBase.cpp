// DamageBase: hit points, the once-per-life death and its registration.
#include "platform/kits/DamageBase.h"

#include "platform/core/World.h"
#include "platform/kits/ObjectPool.h"

namespace ts {

// Takes hits off HP and, once nothing is left, ends the object through its pool or by destroying
// it.
TS_REGISTER(DamageBase, Component) { ops("ApplyDamage", &DamageBase::ApplyDamage); }

void DamageBase::applyDamage(int amount) {
    if (HP < 0) return;
    HP -= amount;
    if (HP <= 0) death();
}

void DamageBase::death() {
    if (dead_) return;
    // Set before the effect, the pool and the message, so a death call made from any of them
    // returns at once.
    dead_ = true;
    World& w = world();
    GameObject& self = gameObject();
    if (GameObject* fx = Effect.get()) w.instantiate(*fx, self.transform().position(), self.transform().rotation());
    ObjectPool* pool = poolKey_ ? w.findService<ObjectPool>() : nullptr;
    if (pool && pool->owns(self)) pool->giveBack(self);
    else w.destroy(&self);
    w.sendMessage(self, "OnDead");
}

}  // namespace ts
