// ObjectSpawner registration; the component only needs to exist.
#include "enemies/ObjectSpawner.h"

TS_REGISTER(ObjectSpawner, ts::Component) {}
