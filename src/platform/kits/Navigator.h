// Navigator: the AI driver's guide on the navigation mesh - an object with a NavAgent that
// walks ahead of the vehicle, whose heading the vehicle follows. It belongs to one owner and
// destroys itself once that owner is gone.
#pragma once

#include "platform/core/Component.h"

namespace ts {

class NavAgent;

class Navigator : public Component {
    TS_COMPONENT(Navigator)

    void setOwner(Component* owner) {
        owner_ = owner;
        hadOwner_ = owner != nullptr;
    }
    Component* owner() const { return owner_.get(); }
    NavAgent* agent() const;

    void update() override;

private:
    Ref<Component> owner_;
    bool hadOwner_ = false;
};

}  // namespace ts
