// MopubNativeBannerEnableDisable: ties the native placement to the panel that carries it:
// shown while the panel is active, hidden when it goes away.
#pragma once

#include "platform/core/Component.h"

class MopubNativeBannerEnableDisable : public ts::Component {
    TS_COMPONENT(MopubNativeBannerEnableDisable)

    void onEnable() override;
    void onDisable() override;
};
