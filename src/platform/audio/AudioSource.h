// AudioSource: a sound on an object - a clip (synthesised by name), play and one-shot,
// pitch, spatial blend, loop and volume. The mixer (AudioMixer, with a silent back end
// headless and a device in the window) follows the sources while they are enabled and
// ends the playing of a clip that ran out, the same with or without sound.
#pragma once

#include "platform/core/Component.h"

#include <cstdint>
#include <string>

namespace ts {

class AudioSource : public Component {
    TS_COMPONENT(AudioSource)

    std::string clip;  // name of a synthesised clip: "engine", "shot", "bite", ...
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;  // 0 flat, 1 fully positional
    bool loop = false;
    bool playOnAwake = false;
    float minDistance = 1;    // positional: full volume up to here
    float maxDistance = 100;  // positional: silent from here on

    void describe(Fields& f) override {
        f("clip", clip);
        f("volume", volume);
        f("pitch", pitch);
        f("spatialBlend", spatialBlend);
        f("loop", loop);
        f("playOnAwake", playOnAwake);
        f("minDistance", minDistance);
        f("maxDistance", maxDistance);
        f.state("playCount", playCount);
        f.state("isPlaying", playing);
    }

    void awake() override {
        if (playOnAwake) Play();
    }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void Play() {
        // A source on an inactive object is silent: it does not start, then or once active.
        if (!isActiveAndEnabled()) return;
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
    // The mixer: the source's own clip ran out (not looping).
    void clipEnded() { playing = false; }

    // Counters the mixer and tests read: every start of the source, every one-shot.
    int playCount = 0;
    int starts = 0;
    int oneShots = 0;
    std::string lastOneShot;

private:
    friend class AudioMixer;
    bool playing = false;
    std::uint64_t followed_ = 0;  // the mixer's mark while it follows the source (0: not followed)
};

}  // namespace ts
