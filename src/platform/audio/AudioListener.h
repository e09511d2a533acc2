// AudioListener: the ears of the scene, usually on the camera. Positional sounds are heard
// from the newest enabled listener; without one every sound is flat.
#pragma once

#include "platform/core/Component.h"

namespace ts {

class AudioListener : public Component {
    TS_COMPONENT(AudioListener)
    void onEnable() override;
    void onDisable() override;
};

}  // namespace ts
