// Registration of the trigger recorder used by the physics tests.
#include "PhysicsFixture.h"

namespace ts::test {
TS_REGISTER(TriggerLog, Component) {}
}  // namespace ts::test
