// The mix as a sound card hears it, recorded frame by frame at 44.1 kHz: pitch reads the
// clip faster or slower, the spatial blend goes from centred to panned by the listener's
// right, distance attenuates between the minimum and maximum distance, loops wrap without a
// jump, switched-off objects fall silent (fading, not clicking) and music comes back when
// its object does, and voices start and end on the same frames with or without samples.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace ts;
using ts::test::TestWorld;

namespace {

constexpr int kRate = 44100;

// Keeps every frame the mixer hands over, and where each frame's block starts.
class RecordingBackend : public AudioBackend {
public:
    std::vector<float> out;
    std::vector<std::size_t> blocks;
    int sampleRate() const override { return kRate; }
    bool wantsSamples() const override { return true; }
    void submit(const float* m, std::size_t n) override {
        blocks.push_back(frames());
        out.insert(out.end(), m, m + 2 * n);
    }
    std::size_t frames() const { return out.size() / 2; }
    float left(std::size_t i) const { return out[2 * i]; }
    float right(std::size_t i) const { return out[2 * i + 1]; }
    double rms(int channel, std::size_t from = 0) const {
        double e = 0;
        std::size_t n = 0;
        for (std::size_t i = from; i < frames(); ++i, ++n)
            e += static_cast<double>(out[2 * i + channel]) * out[2 * i + channel];
        return n ? std::sqrt(e / static_cast<double>(n)) : 0;
    }
    float peakFrom(std::size_t from) const {
        float p = 0;
        for (std::size_t i = 2 * from; i < out.size(); ++i) p = std::max(p, std::abs(out[i]));
        return p;
    }
};

// The biggest step between neighbouring samples of a clip, the wrap from its end to its
// start included.
float worstStep(const std::vector<float>& s) {
    float w = std::abs(s.front() - s.back());
    for (std::size_t i = 1; i < s.size(); ++i) w = std::max(w, std::abs(s[i] - s[i - 1]));
    return w;
}

class Mix : public ::testing::Test {
protected:
    TestWorld w;
    RecordingBackend* rec = nullptr;

    void SetUp() override {
        auto b = std::make_unique<RecordingBackend>();
        rec = b.get();
        mixer().setBackend(std::move(b));
    }
    AudioMixer& mixer() { return w.service<AudioMixer>(); }
    AudioSource* source(const std::string& clip, const Vec3& at = {0, 0, 0}, float blend = 0, bool loop = true) {
        GameObject* o = w.createObject("Sound");
        o->transform().setPosition(at);
        auto* s = o->addComponent<AudioSource>();
        s->clip = clip;
        s->spatialBlend = blend;
        s->loop = loop;
        return s;
    }
    // A source set up before its awake, as a scene file makes it.
    AudioSource* sceneSource(const std::string& name, const std::string& clip, bool playOnAwake, bool active = true) {
        w.beginBatch();
        GameObject* o = w.createObject(name);
        auto* s = o->addComponent<AudioSource>();
        s->clip = clip;
        s->loop = clip == "music";
        s->playOnAwake = playOnAwake;
        o->setActive(active);
        w.endBatch();
        return s;
    }
    AudioListener* listener(float yaw = 0) {
        GameObject* o = w.createObject("Ears");
        o->transform().setEulerAngles({0, yaw, 0});
        return o->addComponent<AudioListener>();
    }
    const std::vector<float>& clipSamples(const std::string& name) { return clips::get(name, kRate)->samples; }
};

// Frame i plays the clip at position i * pitch; checked on the frames where that position
// is a whole sample.
struct PitchCase {
    const char* name;
    float pitch;
    int every;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.name << " (pitch " << c.pitch << ")"; }

class PitchResampling : public Mix, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchResampling, FrameReadsTheClipAtPitchTimesItsIndex) {
    const auto& c = GetParam();
    auto* s = source("engine");
    s->pitch = c.pitch;
    s->Play();
    const auto& clip = clipSamples("engine");
    w.runSeconds(static_cast<float>(clip.size()) / kRate / c.pitch + 0.1f);
    ASSERT_GT(rec->frames() * c.pitch, clip.size()) << "the recording runs past the loop's end";
    for (std::size_t i = 0; i < rec->frames(); i += c.every) {
        auto at = static_cast<std::size_t>(std::lround(static_cast<double>(i) * c.pitch)) % clip.size();
        ASSERT_NEAR(rec->left(i), clip[at], 1e-5f) << "frame " << i;
        ASSERT_EQ(rec->left(i), rec->right(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Pitches, PitchResampling,
                         ::testing::Values(PitchCase{"Unchanged", 1.f, 1}, PitchCase{"Double", 2.f, 1},
                                           PitchCase{"Half", 0.5f, 2}, PitchCase{"OneAndAHalf", 1.5f, 2},
                                           PitchCase{"ThreeQuarters", 0.75f, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mix, PitchTwoSoundsAnOctaveUp) {
    // The click is a plain tone: count its zero crossings over its loud start.
    auto crossings = [&](float pitch) {
        TestWorld world;
        auto b = std::make_unique<RecordingBackend>();
        RecordingBackend& r = *b;
        world.service<AudioMixer>().setBackend(std::move(b));
        auto* s = world.createObject("Button")->addComponent<AudioSource>();
        s->clip = "click";
        s->pitch = pitch;
        s->Play();
        world.frame();
        int n = 0;
        for (std::size_t i = 1; i < 600; ++i) n += (r.left(i - 1) < 0) != (r.left(i) < 0);
        return n;
    };
    int normal = crossings(1), doubled = crossings(2);
    ASSERT_GT(normal, 40);
    EXPECT_NEAR(static_cast<double>(doubled) / normal, 2.0, 0.05);
}

// Where a sound is heard, left against right, as the blend and the listener's heading say.
struct PanCase {
    const char* name;
    float blend;
    Vec3 at;
    float listenerYaw;
    enum Side { Centre, LeftOnly, RightOnly, LeansRight } side;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class SpatialBlend : public Mix, public ::testing::WithParamInterface<PanCase> {};

TEST_P(SpatialBlend, PansByThePositionAlongTheListenersRight) {
    const auto& c = GetParam();
    listener(c.listenerYaw);
    source("engine", c.at, c.blend)->Play();
    w.runFrames(3);
    double l = rec->rms(0), r = rec->rms(1);
    ASSERT_GT(std::max(l, r), 0.01);
    switch (c.side) {
        case PanCase::Centre: EXPECT_NEAR(l, r, 1e-6); break;
        case PanCase::LeftOnly: EXPECT_LT(r, l * 1e-3); break;
        case PanCase::RightOnly: EXPECT_LT(l, r * 1e-3); break;
        case PanCase::LeansRight:
            EXPECT_GT(r, l * 1.1);
            EXPECT_GT(l, 0.01);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blends, SpatialBlend,
    ::testing::Values(PanCase{"FlatOnTheRightIsCentred", 0, {5, 0, 0}, 0, PanCase::Centre},
                      PanCase{"PositionalOnTheRight", 1, {5, 0, 0}, 0, PanCase::RightOnly},
                      PanCase{"PositionalOnTheLeft", 1, {-5, 0, 0}, 0, PanCase::LeftOnly},
                      PanCase{"PositionalAheadIsCentred", 1, {0, 0, 5}, 0, PanCase::Centre},
                      PanCase{"PositionalBehindIsCentred", 1, {0, 0, -5}, 0, PanCase::Centre},
                      PanCase{"HalfBlendLeansRight", 0.5f, {5, 0, 0}, 0, PanCase::LeansRight},
                      // Facing +x, the listener's right is -z and +x is straight ahead.
                      PanCase{"TurnedListenerHearsMinusZOnTheRight", 1, {0, 0, -5}, 90, PanCase::RightOnly},
                      PanCase{"TurnedListenerHearsPlusXAhead", 1, {5, 0, 0}, 90, PanCase::Centre}),
    [](const auto& info) { return std::string(info.param.name); });

// Straight ahead, so both sides get the distance's share alone.
struct DistanceCase {
    float distance, minDistance, maxDistance, gain;
};

void PrintTo(const DistanceCase& c, std::ostream* os) {
    *os << "at " << c.distance << " within " << c.minDistance << "-" << c.maxDistance << " (gain " << c.gain << ")";
}

class Attenuation : public Mix, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(Attenuation, FullUpToTheMinimumThenFallsAsItsInverseAndIsSilentFromTheMaximum) {
    const auto& c = GetParam();
    listener();
    auto* s = source("engine", {0, 0, c.distance}, 1);
    s->minDistance = c.minDistance;
    s->maxDistance = c.maxDistance;
    EXPECT_NEAR(mixer().gains(*s).x, c.gain, 1e-6f);
    EXPECT_NEAR(mixer().gains(*s).y, c.gain, 1e-6f);
    s->Play();
    w.runFrames(2);
    const auto& clip = clipSamples("engine");
    for (std::size_t i = 0; i < rec->frames(); ++i) ASSERT_NEAR(rec->left(i), clip[i] * c.gain, 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(Distances, Attenuation,
                         ::testing::Values(DistanceCase{0.5f, 1, 100, 1}, DistanceCase{1, 1, 100, 1},
                                           DistanceCase{2, 1, 100, 0.5f}, DistanceCase{4, 1, 100, 0.25f},
                                           DistanceCase{50, 1, 100, 0.02f}, DistanceCase{100, 1, 100, 0},
                                           DistanceCase{300, 1, 100, 0}, DistanceCase{8, 4, 20, 0.5f},
                                           DistanceCase{3, 4, 20, 1}));

// A loop at any pitch runs from its end into its start with no step bigger than the clip's
// own steps scaled by the pitch: no click at the wrap.
struct LoopCase {
    const char* name;
    const char* clip;
    float pitch;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name << " (" << c.clip << " at pitch " << c.pitch << ")"; }

class LoopWrap : public Mix, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopWrap, NoJumpAtTheWrap) {
    const auto& c = GetParam();
    auto* s = source(c.clip);
    s->pitch = c.pitch;
    s->Play();
    const auto& clip = clipSamples(c.clip);
    float loopSeconds = static_cast<float>(clip.size()) / kRate / c.pitch;
    w.runSeconds(loopSeconds * 2.5f);
    ASSERT_GT(rec->frames(), static_cast<std::size_t>(2 * loopSeconds * kRate)) << "wrapped twice";
    float bound = c.pitch * worstStep(clip) + 1e-5f;
    float worst = 0;
    for (std::size_t i = 1; i < rec->frames(); ++i) worst = std::max(worst, std::abs(rec->left(i) - rec->left(i - 1)));
    EXPECT_LE(worst, bound);
    EXPECT_TRUE(s->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopWrap,
                         ::testing::Values(LoopCase{"Engine", "engine", 1}, LoopCase{"EngineRevving", "engine", 1.37f},
                                           LoopCase{"EngineIdle", "engine", 0.61f}, LoopCase{"Music", "music", 1},
                                           LoopCase{"MusicSlow", "music", 0.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mix, SwitchedOffObjectsFallSilentAndMusicComesBackWithItsObject) {
    AudioSource* music = sceneSource("Music", "music", true);
    AudioSource* click = sceneSource("SoundFx", "click", false);
    w.runFrames(10);
    EXPECT_GT(rec->peakFrom(0), 0.1f) << "music plays on awake";

    // Music off: the next block fades out within the release, the rest is silence.
    float lastHeard = rec->left(rec->frames() - 1);
    music->gameObject().setActive(false);
    w.frame();
    std::size_t start = rec->blocks.back();
    EXPECT_LE(std::abs(rec->left(start) - lastHeard), worstStep(clipSamples("music")) + 1e-5f)
        << "no click where it is cut";
    EXPECT_EQ(rec->peakFrom(start + AudioMixer::kReleaseFrames), 0.f);
    w.runFrames(5);
    EXPECT_EQ(rec->peakFrom(start + AudioMixer::kReleaseFrames), 0.f);
    EXPECT_EQ(mixer().voiceCount(), 0u);

    // Sound off: a click on the inactive object is not heard, then or later.
    click->gameObject().setActive(false);
    click->Play();
    std::size_t quiet = rec->frames();
    w.runFrames(3);
    EXPECT_FALSE(click->isPlaying());
    click->gameObject().setActive(true);
    w.runFrames(3);
    EXPECT_EQ(rec->peakFrom(quiet), 0.f);

    // Sound back on: the click sounds.
    click->Play();
    std::size_t clicked = rec->frames();
    w.frame();
    EXPECT_GT(rec->peakFrom(clicked), 0.1f);

    // Music back on: it plays again, from its start.
    w.runSeconds(0.2f);
    music->gameObject().setActive(true);
    std::size_t back = rec->frames();
    w.runFrames(10);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(rec->peakFrom(back), 0.1f);
}

TEST_F(Mix, AnObjectInactiveFromTheStartStaysSilentUntilActivated) {
    AudioSource* music = sceneSource("Music", "music", true, false);
    w.runFrames(10);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(rec->peakFrom(0), 0.f);
    music->gameObject().setActive(true);
    w.runFrames(10);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(rec->peakFrom(0), 0.1f);
}

TEST_F(Mix, StoppedOrDestroyedVoicesFadeOutInsteadOfClicking) {
    auto* engine = source("engine");
    engine->Play();
    auto* other = source("music");
    other->Play();
    w.runFrames(7);
    other->Stop();
    w.destroy(&engine->gameObject());
    w.runFrames(3);
    // From the cuts on (the stop at once, the destruction at the end of that frame): steps
    // no bigger than the clips' own plus the fade's, then silence.
    auto peak = [](const std::vector<float>& s) {
        float p = 0;
        for (float x : s) p = std::max(p, std::abs(x));
        return p;
    };
    const auto &e = clipSamples("engine"), &m = clipSamples("music");
    float bound = worstStep(e) + worstStep(m) + (peak(e) + peak(m)) / AudioMixer::kReleaseFrames + 1e-5f;
    for (std::size_t i = rec->blocks[7]; i < rec->frames(); ++i)
        ASSERT_LE(std::abs(rec->left(i) - rec->left(i - 1)), bound) << i;
    EXPECT_GT(rec->peakFrom(rec->blocks[8]), 0.f) << "the destroyed engine fades in the next block";
    EXPECT_EQ(rec->peakFrom(rec->blocks[8] + AudioMixer::kReleaseFrames), 0.f);
}

// What a frame script does to the voices, frame by frame: playing states and voice counts.
std::string trace(std::unique_ptr<AudioBackend> backend) {
    TestWorld w;
    w.service<AudioMixer>().setBackend(std::move(backend));
    auto make = [&](const std::string& clip, bool loop) {
        auto* s = w.createObject(clip)->addComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        return s;
    };
    AudioSource* engine = make("engine", true);
    AudioSource* shot = make("shot", false);
    AudioSource* bite = make("bite", false);
    w.createObject("Ears")->addComponent<AudioListener>();
    std::string t;
    for (int frame = 0; frame < 150; ++frame) {
        engine->pitch = 1 + static_cast<float>(frame % 60) / 60.f;
        if (frame == 0) engine->Play();
        if (frame == 3 || frame == 40) {
            shot->pitch = frame == 3 ? 1.3f : 0.7f;
            shot->Play();
        }
        if (frame == 10 || frame == 11) bite->PlayOneShot("explosion");
        if (frame == 20) bite->Play();
        if (frame == 90) engine->Stop();
        w.frame();
        t += std::to_string(w.service<AudioMixer>().voiceCount());
        for (auto* s : {engine, shot, bite}) t += s->isPlaying() ? '+' : '-';
        t += ' ';
    }
    return t;
}

TEST(MixerTiming, VoicesStartAndEndOnTheSameFramesWithOrWithoutSamples) {
    std::string silent = trace(std::make_unique<SilentAudioBackend>(kRate));
    EXPECT_EQ(silent, trace(std::make_unique<RecordingBackend>()));
    // The script is not trivial: the shot ended by itself and the one-shots came and went.
    EXPECT_NE(silent.find("--"), std::string::npos);
    EXPECT_NE(silent.find('4'), std::string::npos);
}

}  // namespace
