// Registration of the scene-file test components.
#include "Probes.h"

namespace serialtest {

TS_REGISTER(Marker, Component) {}
TS_REGISTER(SpecialMarker, Marker) {}
TS_REGISTER(Other, Component) {}
TS_REGISTER(Probe, Component) {}
TS_REGISTER(Vehicle, Component) {}
TS_REGISTER(Launcher, Component) {}

TS_STATIC_RESET(serialCounters) {
    Probe::awakes = 0;
    Launcher::awakes = 0;
}

}  // namespace serialtest
