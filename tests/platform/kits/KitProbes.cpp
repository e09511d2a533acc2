// Registration and bodies of the kit tests' stand-ins.
#include "KitProbes.h"

#include "platform/core/World.h"

namespace ts::test {

TS_REGISTER(MessageLog, Component) {
    ops("OnDead", &MessageLog::OnDead);
    ops("ApplyDamage", &MessageLog::ApplyDamage);
}
// Answers under the same message name as the base's handler and replaces it, so a pack of 40 costs
// 20 HP, not 40 or 60.
TS_REGISTER(ArmouredProbe, DamageBase) { ops("ApplyDamage", &ArmouredProbe::ApplyDamage); }
TS_REGISTER(EnemyHealthProbe, Component) {}
TS_REGISTER(FakeVehicle, Component) {}
TS_REGISTER(FakePlayer, Component) {}
TS_REGISTER(UpdateProbe, Component) {}

void MessageLog::OnDead() {
    events.push_back("OnDead");
    // Sampled on arrival, since the order of the death's steps can't be told afterwards.
    effectsAtDeath = static_cast<int>(world().findAllWithTag("Effect").size());
    destroyPending = gameObject().destroyed();
}

void FakeVehicle::moveTo(GameObject& navigator) {
    ++moves;
    Transform& t = transform();
    Vec3 e = t.eulerAngles();
    // Turn before stepping, so forward() below already follows the navigator's yaw; pitch and roll
    // stay the vehicle's own.
    t.setEulerAngles(Vec3(e.x, navigator.transform().eulerAngles().y, e.z));
    t.setPosition(t.position() + t.forward() * (Speed * world().time().deltaTime));
}

}  // namespace ts::test
