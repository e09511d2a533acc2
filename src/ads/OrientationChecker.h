// OrientationChecker: shows the portrait variant of a panel (first child) or the landscape one
// (second child), as the screen is oriented when the component is enabled; on disable it
// hides the child of the orientation at that moment.
#pragma once

#include "platform/core/Component.h"

class OrientationChecker : public ts::Component {
    TS_COMPONENT(OrientationChecker)

    void onEnable() override;
    void onDisable() override;

private:
    void setVariant(bool active);
};
