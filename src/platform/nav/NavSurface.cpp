// NavSurface: registers itself with the navigation service while enabled, so that the
// service bakes from exactly the surfaces active in the scene.
#include "platform/nav/NavSurface.h"

#include "platform/core/World.h"
#include "platform/nav/NavMeshService.h"

namespace ts {

TS_REGISTER(NavSurface, Component) {}

void NavSurface::describe(Fields& f) {
    f("center", center);
    f("size", size);
}

void NavSurface::onEnable() { world().service<NavMeshService>().addMarker(this); }

void NavSurface::onDisable() {
    if (auto* s = world().findService<NavMeshService>()) s->removeMarker(this);
}

}  // namespace ts
