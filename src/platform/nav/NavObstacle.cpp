// NavObstacle: registers itself with the navigation service while enabled, so that the
// service bakes from exactly the obstacles active in the scene.
#include "platform/nav/NavObstacle.h"

#include "platform/core/World.h"
#include "platform/nav/NavMeshService.h"

namespace ts {

TS_REGISTER(NavObstacle, Component) {}

void NavObstacle::describe(Fields& f) {
    f("center", center);
    f("size", size);
}

void NavObstacle::onEnable() { world().service<NavMeshService>().addMarker(this); }

void NavObstacle::onDisable() {
    if (auto* s = world().findService<NavMeshService>()) s->removeMarker(this);
}

}  // namespace ts
