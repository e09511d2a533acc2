// GunRotate: sets the rigid body on its object spinning about a random axis when it starts
// (a thrown-off gun or turret wreck tumbling away).
#pragma once

#include "platform/core/Component.h"

class GunRotate : public ts::Component {
    TS_COMPONENT(GunRotate)

    void start() override;
};
