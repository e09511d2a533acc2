// Sound: the synthesised clips (lengths, levels, loops that join without a click, the same
// samples every time, unknown names), and the mixer following the sources - a clip that
// runs out ends its source's playing, loops keep going, one-shots, stopping and disabling,
// the silent back end taking counts only, and a sampling back end hearing the mix with
// volume, distance and side.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ts;
using ts::test::TestWorld;

namespace {

// One row per clip. The bounds are in seconds and inclusive, and loopable also picks which check
// the clip's end gets: a joining wrap for loops, a faded tail for the rest.
struct ClipCase {
    const char* name;
    float minSeconds, maxSeconds;
    bool loopable;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClipCase; otherwise failures print the raw bytes of the struct.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name << (c.loopable ? " (loop)" : " (one-shot)"); }

class ClipSynthesis : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSynthesis, LengthLevelAndLoop) {
    const auto& c = GetParam();
    auto clip = clips::synthesize(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GE(clip->seconds(), c.minSeconds);
    EXPECT_LE(clip->seconds(), c.maxSeconds);
    EXPECT_EQ(clip->loopable, c.loopable);
    float peak = 0;
    double energy = 0;
    for (float s : clip->samples) {
        // This has to come before the peak: std::max(peak, NaN) keeps the old peak, so a NaN
        // sample would slip past the level checks.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
        energy += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.3f) << "audible";
    // Mean square above 1e-4 means an RMS above 0.01, so one loud sample in silence isn't enough:
    // a single 1.0 among 44100 zeros gives only about 2.3e-5.
    EXPECT_GT(energy / static_cast<double>(clip->samples.size()), 1e-4);
    const auto& s = clip->samples;
    if (c.loopable) {
        // The jump from the last sample to the first is no bigger than a usual step.
        float worstStep = 0;
        for (std::size_t i = 1; i < s.size(); ++i) worstStep = std::max(worstStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), worstStep + 1e-6f);
    } else {
        // One-shots die away by their end.
        EXPECT_LT(std::abs(s.back()), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipSynthesis,
                         ::testing::Values(ClipCase{"engine", 0.9f, 1.1f, true}, ClipCase{"shot", 0.2f, 1.f, false},
                                           ClipCase{"explosion", 1.f, 3.f, false}, ClipCase{"bite", 0.2f, 0.6f, false},
                                           ClipCase{"click", 0.01f, 0.1f, false}, ClipCase{"music", 6.f, 20.f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Clips, SameSamplesEveryTimeAndSharedCopies) {
    for (const std::string& name : clips::names()) {
        auto a = clips::synthesize(name);
        auto b = clips::synthesize(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->samples, b->samples) << name;
        // Compares the pointers, not the samples: both calls must hand out the same clip object,
        // whereas synthesize is only held to equal contents.
        EXPECT_EQ(clips::get(name), clips::get(name)) << name;
    }
    auto low = clips::synthesize("shot", 22050);
    ASSERT_NE(low, nullptr);
    // Half the rate must mean half the samples, not a longer sound. The 1 ms allowed is about 22
    // samples at 22050 Hz, room for rounding the length.
    EXPECT_NEAR(low->seconds(), clips::synthesize("shot")->seconds(), 1e-3f);
}

TEST(Clips, UnknownNamesAndBadRatesGiveNothing) {
    EXPECT_EQ(clips::synthesize("kazoo"), nullptr);
    EXPECT_EQ(clips::synthesize(""), nullptr);
    EXPECT_EQ(clips::synthesize("shot", 0), nullptr);
    EXPECT_EQ(clips::get("kazoo"), nullptr);
}

// A back end that keeps the mix.
class SamplingBackend : public AudioBackend {
public:
    std::vector<float> mix;
    int sampleRate() const override { return 8000; }
    bool wantsSamples() const override { return true; }
    // Frames are left/right pairs, hence 2 * frames floats. assign replaces the previous block, so
    // mix holds the latest submit alone and a change of volume can be measured without older sound
    // in it.
    void submit(const float* m, std::size_t frames) override { mix.assign(m, m + 2 * frames); }
    // Channel 0 is left and 1 is right; starting there and stepping by 2 stays on one side of the
    // interleaved mix. Gives 0 before anything has been submitted.
    float peak(int channel) const {
        float p = 0;
        for (std::size_t i = channel; i < mix.size(); i += 2) p = std::max(p, std::abs(mix[i]));
        return p;
    }
};

class MixerTest : public ::testing::Test {
protected:
    TestWorld w;
    AudioMixer& mixer() { return w.service<AudioMixer>(); }
    AudioSource* source(const std::string& clip, const Vec3& at = {0, 0, 0}) {
        GameObject* o = w.createObject("Sound");
        o->transform().setPosition(at);
        auto* s = o->addComponent<AudioSource>();
        s->clip = clip;
        return s;
    }
    // The reference is taken before the move, because b is null afterwards. The mixer owns the
    // back end, so the reference lasts only as long as the mixer keeps it.
    SamplingBackend& sampling() {
        auto b = std::make_unique<SamplingBackend>();
        SamplingBackend& ref = *b;
        mixer().setBackend(std::move(b));
        return ref;
    }
};

TEST_F(MixerTest, ClipThatRunsOutEndsThePlaying) {
    auto* s = source("shot");
    float length = clips::get("shot")->seconds();
    s->Play();
    w.runSeconds(length * 0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(mixer().voiceCount(), 1u);
    // The two halves add up to the whole clip; the extra 0.1 s lets the end fall inside a frame
    // that has already run.
    w.runSeconds(length * 0.5f + 0.1f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(mixer().voiceCount(), 0u);
}

TEST_F(MixerTest, HigherPitchEndsSooner) {
    auto* s = source("shot");
    s->pitch = 2;
    s->Play();
    // At pitch 2 the clip is read twice as fast, so a 0.4 s clip would be over after 0.2 s; 0.05 s
    // is added as margin.
    w.runSeconds(clips::get("shot")->seconds() * 0.5f + 0.05f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, LoopKeepsPlayingUntilStopped) {
    auto* s = source("engine");
    s->loop = true;
    s->Play();
    w.runSeconds(3);
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 0u);
}

TEST_F(MixerTest, PlayOnAwakeSoundsFromTheStart) {
    // The batch holds back the awake until endBatch, so playOnAwake and loop are already set when
    // it runs.
    w.beginBatch();
    auto* s = source("music");
    s->playOnAwake = true;
    s->loop = true;
    w.endBatch();
    w.frame();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(mixer().voiceCount(), 1u);
}

TEST_F(MixerTest, OneShotsOverlapAndLeaveThePlayingAlone) {
    auto* s = source("engine");
    s->loop = true;
    s->Play();
    s->PlayOneShot("shot");
    s->PlayOneShot("shot");
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 3u);
    // One second covers the longest shot that ClipSynthesis accepts, so of the three voices only
    // the loop is left.
    w.runSeconds(1);
    EXPECT_EQ(mixer().voiceCount(), 1u);
    EXPECT_TRUE(s->isPlaying());
}

// A crowd's sources are looked at together (on the job system from 1,000 on): the few that
// start, fire one-shots, stop or go among 2,000 silent ones are followed as alone.
TEST_F(MixerTest, AFewChangingSourcesAmongACrowdOfSilentOnesAreFollowed) {
    w.beginBatch();
    // Twice the 1,000 from which the job system is used. None of these is played, so they must add
    // no voices.
    for (int i = 0; i < 2000; ++i) source("bite", {static_cast<float>(i), 0, 0});
    auto* looping = source("engine");
    auto* firing = source("engine");
    auto* stopped = source("engine");
    auto* destroyed = source("engine");
    w.endBatch();
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 0u);
    for (AudioSource* s : {looping, stopped, destroyed}) {
        s->loop = true;
        s->Play();
    }
    firing->PlayOneShot("shot");
    firing->PlayOneShot("shot");
    w.frame();
    // Three loops plus two shots. The firing source never gets a Play, so its one-shots have to be
    // noticed without it.
    EXPECT_EQ(mixer().voiceCount(), 5u);
    stopped->Stop();
    // The pointer must not be used once the next frame has run, which is why the checks below
    // leave this source out.
    w.destroy(&destroyed->gameObject());
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 3u) << "the loop and the two shots";
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_FALSE(stopped->isPlaying());
}

TEST_F(MixerTest, DisablingTheObjectSilencesIt) {
    auto* s = source("engine");
    s->loop = true;
    s->Play();
    // An explosion lasts at least a second, so its voice being gone two frames later comes from
    // the disabling and not from running out.
    s->PlayOneShot("explosion");
    w.frame();
    s->gameObject().setActive(false);
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 0u);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().setActive(true);
    w.frame();
    EXPECT_EQ(mixer().voiceCount(), 0u) << "a re-enabled source waits for Play";
}

TEST_F(MixerTest, UnknownClipIsReportedOnceAndStaysSilent) {
    auto* s = source("kazoo");
    s->Play();
    s->PlayOneShot("kazoo");
    w.runFrames(3);
    // A second Play after some frames shows that the report is held back per name and not just
    // within one frame.
    s->Play();
    w.frame();
    EXPECT_EQ(std::count(w.log().lines().begin(), w.log().lines().end(), "Audio: no clip named \"kazoo\""), 1);
    EXPECT_EQ(mixer().voiceCount(), 0u);
}

TEST_F(MixerTest, SilentBackEndTakesCountsOnly) {
    // The cast gives null for any other type, so this also pins the silent back end as the test
    // world's default.
    auto* silent = dynamic_cast<SilentAudioBackend*>(&mixer().backend());
    ASSERT_NE(silent, nullptr);
    source("engine")->Play();
    w.runSeconds(1);
    // One second at 44100 Hz; 800 frames is about 18 ms of slack for how the run divides into
    // frames.
    EXPECT_NEAR(static_cast<double>(silent->framesSubmitted()), 44100, 800);
    EXPECT_EQ(mixer().lastPeak(), 0);
}

TEST_F(MixerTest, SamplingBackEndHearsVolume) {
    auto& out = sampling();
    auto* s = source("engine");
    s->loop = true;
    s->Play();
    w.runFrames(2);
    float full = out.peak(0);
    EXPECT_GT(full, 0.2f);
    EXPECT_FLOAT_EQ(out.peak(0), out.peak(1)) << "flat: both sides alike";
    s->volume = 0.5f;
    w.frame();
    // The two peaks come from different stretches of the loop, so they match only roughly, hence
    // the 5 percent.
    EXPECT_NEAR(out.peak(0), full * 0.5f, full * 0.05f);
    mixer().masterVolume = 0;
    w.frame();
    EXPECT_EQ(out.peak(0), 0);
}

TEST_F(MixerTest, PositionalSoundFadesWithDistanceAndPans) {
    w.createObject("Ears")->addComponent<AudioListener>();  // at the origin, facing +z
    auto* right = source("engine", {5, 0, 0});
    right->spatialBlend = 1;
    // gains can be asked without playing the source; x is the left side and y the right.
    Vec2 g = mixer().gains(*right);
    EXPECT_GT(g.y, g.x * 3) << "a sound on the right is louder on the right";
    auto* nearSrc = source("engine", {0, 0, 2});
    auto* farSrc = source("engine", {0, 0, 20});
    auto* outside = source("engine", {0, 0, 200});
    for (auto* s : {nearSrc, farSrc, outside}) s->spatialBlend = 1;
    // Both are straight ahead, so only distance differs. With gain falling as its inverse, 2
    // against 20 gives a ratio of 10; asking for 5 leaves room for a minimum distance of up to
    // just under 4.
    EXPECT_GT(mixer().gains(*nearSrc).x, mixer().gains(*farSrc).x * 5);
    EXPECT_EQ(mixer().gains(*outside).x, 0);
    farSrc->spatialBlend = 0;
    EXPECT_FLOAT_EQ(mixer().gains(*farSrc).x, 1) << "flat sounds ignore distance";
}

TEST_F(MixerTest, WithoutListenerEverythingIsFlat) {
    auto* s = source("engine", {50, 0, 0});
    s->spatialBlend = 1;
    // Fully positional and 50 units off to the side, yet both gains are 1: distance and side count
    // only when there is a listener to measure from.
    EXPECT_EQ(mixer().gains(*s), Vec2(1, 1));
}

}  // namespace
