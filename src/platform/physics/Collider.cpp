// Collider registration with the physics service and the shape fields of the primitives'
// common base.
#include "platform/physics/Collider.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace ts {

TS_REGISTER(Collider, Component) {}

void Collider::describe(Fields& f) { f("isTrigger", isTrigger); }

void Collider::onEnable() { world().service<PhysicsWorld>().add(*this); }

void Collider::onDisable() {
    // The lookup may give null, and then there is nothing to leave.
    if (auto* p = world().findService<PhysicsWorld>()) p->remove(*this);
}

void Collider::onDestroy() {
    // Where onDisable ran before, remove gets the same collider twice.
    if (auto* p = world().findService<PhysicsWorld>()) p->remove(*this);
}

}  // namespace ts
