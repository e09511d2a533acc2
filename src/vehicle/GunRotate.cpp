// GunRotate: a random spin, radians per second about each axis, inside the unit sphere.
#include "vehicle/GunRotate.h"

#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"

using namespace ts;

TS_REGISTER(GunRotate, Component) {}

void GunRotate::start() {
    auto* body = getComponent<Rigidbody>();
    if (!body) throwEngineError("GunRotate needs a Rigidbody on its object");
    body->angularVelocity = world().random().insideUnitSphere();
}
