// AudioListener: hands itself to the mixer while enabled.
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioMixer.h"

namespace ts {
TS_REGISTER(AudioListener, Component) {}

void AudioListener::onEnable() { world().service<AudioMixer>().setListener(this); }

void AudioListener::onDisable() {
    if (auto* m = world().findService<AudioMixer>()) m->clearListener(this);
}
}  // namespace ts
