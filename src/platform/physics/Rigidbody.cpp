// Rigidbody's fields and its registration with the physics service.
#include "platform/physics/Rigidbody.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace ts {

// Enters the component in the PhysicsWorld service when it is enabled and takes it out when it is
// disabled or destroyed; between the two, the service works on the fields described here.
TS_REGISTER(Rigidbody, Component) {}

void Rigidbody::describe(Fields& f) {
    f("mass", mass);
    f("drag", drag);
    f("angularDrag", angularDrag);
    f("useGravity", useGravity);
    f("isKinematic", isKinematic);
    f("freezeRotation", freezeRotation);
    f.state("velocity", velocity);
    f.state("angularVelocity", angularVelocity);
}

void Rigidbody::onEnable() { world().service<PhysicsWorld>().add(*this); }

void Rigidbody::onDisable() {
    // Without a service there is nothing to leave.
    if (auto* p = world().findService<PhysicsWorld>()) p->remove(*this);
}

void Rigidbody::onDestroy() {
    if (auto* p = world().findService<PhysicsWorld>()) p->remove(*this);
}

}  // namespace ts
