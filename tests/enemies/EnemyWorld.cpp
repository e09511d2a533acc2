// Registration of the enemy tests' stand-in components.
#include "EnemyWorld.h"

namespace ts::test {
TS_REGISTER(BiteTaker, Component) {}
}  // namespace ts::test
