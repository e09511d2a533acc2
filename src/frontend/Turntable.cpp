// Turntable: the turn, on the unscaled clock.
#include "frontend/Turntable.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

using namespace ts;

TS_REGISTER(Turntable, Component) {}

// Multiplying by the frame's seconds keeps the speed independent of frame rate: at the default 20,
// a full turn takes 18 seconds.
void Turntable::update() { transform().rotateLocal(math::kUp, DegreesPerSecond * world().time().unscaledDeltaTime); }

void Turntable::describe(Fields& f) { f("DegreesPerSecond", DegreesPerSecond); }
