// bodyRemoving: the delayed removal of a dead body.
#include "enemies/bodyRemoving.h"

#include "platform/core/World.h"

TS_REGISTER(bodyRemoving, ts::Component) { ops("BodyRemoving", &bodyRemoving::BodyRemoving); }

void bodyRemoving::onEnable() { invoke("BodyRemoving", kRemovalDelay); }

void bodyRemoving::BodyRemoving() { world().destroy(&gameObject()); }
