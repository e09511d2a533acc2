// bodyRemoving: removes the dead body it sits on 5 seconds (game time) after the body
// appears, counted afresh each time the component is enabled.
#pragma once

#include "platform/core/Component.h"

class bodyRemoving : public ts::Component {
    TS_COMPONENT(bodyRemoving)

    static constexpr float kRemovalDelay = 5.0f;  // seconds

    void onEnable() override;
    void BodyRemoving();
};
