// LifeTime: removes the object it sits on Lifetime seconds of game time after it starts.
#pragma once

#include "platform/core/Component.h"

class LifeTime : public ts::Component {
    TS_COMPONENT(LifeTime)

    float Lifetime = 3.0f;  // seconds

    void describe(ts::Fields& f) override { f("Lifetime", Lifetime); }
    void start() override;
};
