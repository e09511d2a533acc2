// AudioSource: a sound on an object - a clip (synthesised by name), play and one-shot,
// pitch, spatial blend, loop and volume. The mixer back end (silent headless, SDL in the
// window) reads the sources; the component itself only keeps state, so the game's
// behaviour is the same with or without sound.
#pragma once

#include "platform/core/Component.h"

#include <string>

namespace ts {

class AudioSource : public Component {
    TS_COMPONENT(AudioSource)

    std::string clip;          // name of a synthesised clip: "engine", "shot", "bite", ...
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;    // 0 flat, 1 fully positional
    bool loop = false;
    bool playOnAwake = false;

    void describe(Fields& f) override {
        f("clip", clip);
        f("volume", volume);
        f("pitch", pitch);
        f("spatialBlend", spatialBlend);
        f("loop", loop);
        f("playOnAwake", playOnAwake);
        f.state("playCount", playCount);
        f.state("isPlaying", playing);
    }

    void awake() override {
        if (playOnAwake) Play();
    }
    void onDisable() override { playing = false; }

    void Play() {
        playing = true;
        ++playCount;
        ++starts;
    }
    void Stop() { playing = false; }
    void PlayOneShot(const std::string& oneShotClip) {
        ++playCount;
        lastOneShot = oneShotClip;
        ++oneShots;
    }
    bool isPlaying() const { return playing && isActiveAndEnabled(); }

    // Counters the mixer and tests read: every start of the source, every one-shot.
    int playCount = 0;
    int starts = 0;
    int oneShots = 0;
    std::string lastOneShot;

private:
    bool playing = false;
};

}  // namespace ts
