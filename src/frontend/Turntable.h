// Turntable: turns its object slowly about its own up axis, as the shop's showcase turns the
// vehicle on show. It keeps turning while the game is paused: it is the menu's look, not play.
#pragma once

#include "platform/core/Component.h"

class Turntable : public ts::Component {
    TS_COMPONENT(Turntable)

public:
    float DegreesPerSecond = 20;  // negative turns the other way

    void update() override;
    void describe(ts::Fields& f);
};
