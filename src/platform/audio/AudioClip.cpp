// Clip synthesis: envelopes, oscillators and seeded noise, one recipe per clip name.
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace ts::clips {

namespace {

constexpr float kTau = 6.2831853f;

// Seeded white noise in [-1, 1], the same on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.f - 1.f;
    }

private:
    std::uint32_t state_;
};

// One-pole low-pass: `amount` near 0 is dark, 1 lets everything through.
class LowPass {
public:
    explicit LowPass(float amount) : a_(amount) {}
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_;
    float y_ = 0;
};

void normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    float k = peak / m;
    for (float& v : s) v *= k;
}

std::vector<float> buffer(int rate, float seconds) {
    return std::vector<float>(static_cast<std::size_t>(std::lround(rate * seconds)), 0.f);
}

// A hum of whole cycles in a whole second, so it loops: harmonics of 50 Hz with a slow
// throb of 5 Hz.
std::vector<float> engine(int rate) {
    auto s = buffer(rate, 1.f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(kTau * 50.f * h * t) / h;
        float throb = 0.8f + 0.2f * std::sin(kTau * 5.f * t);
        s[i] = v * throb;
    }
    normalize(s, 0.5f);
    return s;
}

// A crack of noise over a falling thump.
std::vector<float> shot(int rate) {
    auto s = buffer(rate, 0.5f);
    Noise n(17);
    LowPass lp(0.35f);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float f = 40.f + 80.f * std::exp(-t * 12.f);
        phase += kTau * f / rate;
        s[i] = lp(n.next()) * std::exp(-t * 18.f) + 0.8f * std::sin(phase) * std::exp(-t * 9.f);
    }
    normalize(s, 0.9f);
    return s;
}

// Dark rolling noise and a deep rumble, long tail.
std::vector<float> explosion(int rate) {
    auto s = buffer(rate, 1.6f);
    Noise n(99);
    LowPass lp(0.04f);
    LowPass lp2(0.08f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float attack = std::min(1.f, t / 0.005f);
        float body = lp2(lp(n.next())) * 6.f * std::exp(-t * 2.5f);
        float rumble = 0.6f * std::sin(kTau * 35.f * t) * std::exp(-t * 3.f);
        s[i] = attack * (body + rumble);
    }
    normalize(s, 0.95f);
    return s;
}

// Two snaps of the jaws over a short growl.
std::vector<float> bite(int rate) {
    auto s = buffer(rate, 0.35f);
    Noise n(5);
    LowPass lp(0.5f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        float snaps = 0;
        for (float at : {0.f, 0.12f})
            if (t >= at) snaps += std::exp(-(t - at) * 60.f);
        float v = lp(n.next()) * snaps;
        float growlPhase = std::fmod(90.f * t, 1.f);
        v += 0.35f * (2.f * growlPhase - 1.f) * std::exp(-t * 8.f) * (1.f - t / 0.35f);
        s[i] = v;
    }
    normalize(s, 0.8f);
    return s;
}

// A short bright blip for buttons.
std::vector<float> click(int rate) {
    auto s = buffer(rate, 0.03f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / rate;
        s[i] = std::sin(kTau * 2000.f * t) * std::exp(-t * 200.f);
    }
    normalize(s, 0.6f);
    return s;
}

float noteHz(int semitonesFromA4) { return 440.f * std::pow(2.f, semitonesFromA4 / 12.f); }

// Adds a note that fades to silence by its own end, so notes never spill over the loop.
void addNote(std::vector<float>& s, int rate, float start, float length, float hz, float gain, bool square) {
    auto from = static_cast<std::size_t>(std::lround(start * rate));
    auto count = static_cast<std::size_t>(std::lround(length * rate));
    for (std::size_t k = 0; k < count && from + k < s.size(); ++k) {
        float t = static_cast<float>(k) / rate;
        float env = std::exp(-t * 6.f) * (1.f - t / length) * std::min(1.f, t / 0.004f);
        float ph = std::fmod(hz * t, 1.f);
        float wave = square ? (ph < 0.5f ? 0.6f : -0.6f) : (4.f * std::abs(ph - 0.5f) - 1.f);
        s[from + k] += gain * env * wave;
    }
}

// Four bars at 120 beats a minute over A minor, F, C and G: a bass on every beat and an
// arpeggio on every eighth. Eight seconds that loop.
std::vector<float> music(int rate) {
    auto s = buffer(rate, 8.f);
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};  // from A4
    const float beat = 0.5f;
    for (int bar = 0; bar < 4; ++bar) {
        for (int b = 0; b < 4; ++b) {
            float t = (bar * 4 + b) * beat;
            addNote(s, rate, t, beat, noteHz(chords[bar][0] - 24), 0.5f, true);
            for (int e = 0; e < 2; ++e) {
                int tone = chords[bar][(b * 2 + e) % 3];
                addNote(s, rate, t + e * beat / 2, beat / 2, noteHz(tone), 0.35f, false);
            }
        }
    }
    normalize(s, 0.7f);
    return s;
}

using Recipe = std::vector<float> (*)(int);

const std::vector<std::pair<std::string, std::pair<Recipe, bool>>>& recipes() {
    static const std::vector<std::pair<std::string, std::pair<Recipe, bool>>> r = {
        {"engine", {&engine, true}}, {"shot", {&shot, false}},   {"explosion", {&explosion, false}},
        {"bite", {&bite, false}},    {"click", {&click, false}}, {"music", {&music, true}},
    };
    return r;
}

}  // namespace

const std::vector<std::string>& names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (auto& [name, r] : recipes()) v.push_back(name);
        return v;
    }();
    return n;
}

std::shared_ptr<const AudioClip> synthesize(const std::string& name, int sampleRate) {
    if (sampleRate <= 0) return nullptr;
    for (auto& [n, r] : recipes()) {
        if (n != name) continue;
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = sampleRate;
        clip->samples = r.first(sampleRate);
        clip->loopable = r.second;
        return clip;
    }
    return nullptr;
}

std::shared_ptr<const AudioClip> get(const std::string& name, int sampleRate) {
    static std::map<std::pair<std::string, int>, std::shared_ptr<const AudioClip>> cache;
    auto key = std::make_pair(name, sampleRate);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto clip = synthesize(name, sampleRate);
    if (clip) cache.emplace(key, clip);
    return clip;
}

}  // namespace ts::clips
