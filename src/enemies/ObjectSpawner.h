// ObjectSpawner: a marker component that scenes may carry; it has no fields and does nothing.
#pragma once

#include "platform/core/Component.h"

class ObjectSpawner : public ts::Component {
    TS_COMPONENT(ObjectSpawner)
};
