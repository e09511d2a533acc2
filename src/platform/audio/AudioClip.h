// Audio clips: mono sample buffers made in code, so the game ships no sound files. Each
// clip is synthesised once per name and sample rate and shared from then on. Names: "engine"
// (a looping hum), "shot", "explosion", "bite", "click" and "music" (a looping tune).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ts {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, in [-1, 1]
    bool loopable = false;       // the end runs on into the start without a click

    float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.f; }
};

namespace clips {

// The names that synthesise a clip.
const std::vector<std::string>& names();
// A fresh synthesis of the named clip; null for an unknown name. Deterministic.
std::shared_ptr<const AudioClip> synthesize(const std::string& name, int sampleRate = 44100);
// The shared copy of the named clip (made on first use); null for an unknown name.
std::shared_ptr<const AudioClip> get(const std::string& name, int sampleRate = 44100);

}  // namespace clips

}  // namespace ts
