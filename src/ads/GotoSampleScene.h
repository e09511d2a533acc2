// GotoSampleScene: loads scene index 1 (the battle) three seconds of game time after it starts.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/World.h"

class GotoSampleScene : public ts::Component {
    TS_COMPONENT(GotoSampleScene)

    void start() override;

private:
    ts::Routine loadAfterWait();
};
