// RadarDisplay: the tank kit's radar, drawn around a centre object; the battle enables it
// while the battle runs and disables it while paused or over.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace ts {

class RadarDisplay : public Component {
    TS_COMPONENT(RadarDisplay)
    float range = 60;              // world units shown from the centre to the edge
    std::string targetTag = "Enemy";
    Ref<GameObject> centre;        // set by the player's controller

    void describe(Fields& f) override {
        f("range", range);
        f("targetTag", targetTag);
        f.state("centre", centre);
    }
};

}  // namespace ts
