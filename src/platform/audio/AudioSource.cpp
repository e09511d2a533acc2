// AudioSource registration.
#include "platform/audio/AudioSource.h"

namespace ts {
TS_REGISTER(AudioSource, Component) {
    ops("Play", &AudioSource::Play);
    ops("Stop", &AudioSource::Stop);
}
}  // namespace ts
