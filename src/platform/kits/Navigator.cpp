// Navigator: its agent and its end with its owner.
#include "platform/kits/Navigator.h"

#include "platform/core/World.h"
#include "platform/nav/NavAgent.h"

namespace ts {

TS_REGISTER(Navigator, Component) {}

NavAgent* Navigator::agent() const { return getComponent<NavAgent>(); }

void Navigator::update() {
    if (hadOwner_ && owner_.empty()) {
        hadOwner_ = false;
        world().destroy(&gameObject());
    }
}

}  // namespace ts
