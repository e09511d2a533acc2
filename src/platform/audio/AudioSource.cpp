// AudioSource registration and its hand-over to the mixer.
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioMixer.h"
#include "platform/core/World.h"

namespace ts {
TS_REGISTER(AudioSource, Component) {
    ops("Play", &AudioSource::Play);
    ops("Stop", &AudioSource::Stop);
}

void AudioSource::onEnable() {
    // Play on awake plays at every enable, not just the first: music switched off and on
    // again comes back. The first enable follows awake, which has already started it.
    if (playOnAwake && !playing) Play();
    world().service<AudioMixer>().add(this);
}

void AudioSource::onDisable() {
    playing = false;
    if (auto* m = world().findService<AudioMixer>()) m->remove(this);
}

void AudioSource::onDestroy() {
    if (auto* m = world().findService<AudioMixer>()) m->remove(this);
}
}  // namespace ts
