// LifeTime: the timed removal asked for at start.
#include "enemies/LifeTime.h"

#include "platform/core/World.h"

TS_REGISTER(LifeTime, ts::Component) {}

void LifeTime::start() { world().destroy(&gameObject(), Lifetime); }
