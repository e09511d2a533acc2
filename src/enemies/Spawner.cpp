// Spawner registration; the spawning itself comes with the enemies.
#include "enemies/Spawner.h"

TS_REGISTER(Spawner, ts::Component) {}
