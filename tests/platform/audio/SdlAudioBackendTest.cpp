// The SDL sound device behind the mixer, on SDL's device-less drivers: without a device the
// mixer keeps the silent back end with one log line and the same timing; "dummy" plays in
// real time with nothing attached (the cushion, a stall dropped, a gap refilled); "disk"
// writes what the device plays to a file, so the mix can be checked sample for sample.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioBackend.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace ts;
using ts::test::TestWorld;

namespace {

// Picks SDL's audio driver for one test, whatever the environment says.
class SdlDriver {
public:
    explicit SdlDriver(const char* name) { SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE); }
    ~SdlDriver() { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }
};

std::vector<float> tone(std::size_t frames, float hz = 440) {
    std::vector<float> v(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = 0.5f * std::sin(6.2831853f * hz * i / 44100.f);
    return v;
}

// Waits (on SDL's audio thread, not on a timer of the test) until the device took the queue.
bool drained(const SdlAudioBackend& b) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (b.queuedFrames() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

constexpr std::size_t kDeviceFrames = 1024;

TEST(SdlAudio, WithoutADeviceTheMixerStaysSilentSaysSoOnceAndKeepsItsTiming) {
    SdlDriver driver("no-such-driver");
    TestWorld w;
    auto* shot = w.createObject("Gun")->addComponent<AudioSource>();
    shot->clip = "shot";
    EXPECT_FALSE(installSdlAudio(w));
    auto* silent = dynamic_cast<SilentAudioBackend*>(&w.service<AudioMixer>().backend());
    ASSERT_NE(silent, nullptr);
    const auto& lines = w.log().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Audio: no sound device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("no-such-driver"), std::string::npos) << "the reason is SDL's: " << lines[0];

    // Sounds still start and end as headless: the shot runs its length and no more lines come.
    shot->Play();
    float length = clips::get("shot")->seconds();
    w.runSeconds(length * 0.5f);
    EXPECT_TRUE(shot->isPlaying());
    w.runSeconds(length * 0.5f + 0.1f);
    EXPECT_FALSE(shot->isPlaying());
    EXPECT_NEAR(static_cast<double>(silent->framesSubmitted()), (length + 0.1) * 44100, 800);
    EXPECT_EQ(lines.size(), 1u);
}

TEST(SdlAudio, BadOptionsOpenNothing) {
    SdlDriver driver("dummy");
    std::string error;
    SdlAudioOptions o;
    o.sampleRate = 0;
    EXPECT_EQ(SdlAudioBackend::open(error, o), nullptr);
    EXPECT_EQ(error, "bad audio options");
}

TEST(SdlAudio, TheFirstMixSitsBehindACushion) {
    SdlDriver driver("dummy");
    std::string error;
    SdlAudioOptions o;
    o.cushionSeconds = 0.5f;
    o.maxQueuedSeconds = 1;
    auto b = SdlAudioBackend::open(error, o);
    ASSERT_NE(b, nullptr) << error;
    EXPECT_EQ(b->driver(), "dummy");
    EXPECT_EQ(b->sampleRate(), 44100);
    EXPECT_TRUE(b->wantsSamples());
    auto mix = tone(735);
    b->submit(mix.data(), 735);
    // The device may already have taken a buffer or two.
    EXPECT_LE(b->queuedFrames(), 22050u);
    EXPECT_GE(b->queuedFrames(), 22050u - 2 * kDeviceFrames);
    b->submit(mix.data(), 735);
    EXPECT_GE(b->queuedFrames(), 22050u + 735 - 3 * kDeviceFrames) << "a steady mix just follows on";
    EXPECT_EQ(b->droppedFrames(), 0u);
    EXPECT_EQ(b->gaps(), 0u);
}

TEST(SdlAudio, WhatAStallPiledUpIsDroppedBackToTheCushion) {
    SdlDriver driver("dummy");
    std::string error;
    SdlAudioOptions o;
    o.cushionSeconds = 0.1f;  // 4410 frames
    o.maxQueuedSeconds = 0.3f;
    auto b = SdlAudioBackend::open(error, o);
    ASSERT_NE(b, nullptr) << error;

    // Three seconds of mix at once (the frame after a long load): only the newest is kept.
    auto big = tone(132300);
    b->submit(big.data(), 132300);
    EXPECT_LE(b->queuedFrames(), 4410u);
    EXPECT_GE(b->queuedFrames(), 4410u - 2 * kDeviceFrames);
    EXPECT_EQ(b->droppedFrames(), 132300u - 4410u);

    // Queue already long, then more: the queue goes and the newest cushion's worth stays.
    auto quarter = tone(11025);
    ASSERT_TRUE(drained(*b));
    b->submit(quarter.data(), 11025);
    std::size_t before = b->droppedFrames();
    b->submit(quarter.data(), 11025);
    EXPECT_LE(b->queuedFrames(), 4410u);
    EXPECT_GE(b->droppedFrames(), before + 11025 - 4410);

    // A steady mix afterwards loses nothing.
    before = b->droppedFrames();
    auto frame = tone(735);
    b->submit(frame.data(), 735);
    EXPECT_EQ(b->droppedFrames(), before);
}

TEST(SdlAudio, ADeviceThatRanDryGetsTheCushionAgain) {
    SdlDriver driver("dummy");
    std::string error;
    SdlAudioOptions o;
    o.cushionSeconds = 0.2f;  // 8820 frames
    auto b = SdlAudioBackend::open(error, o);
    ASSERT_NE(b, nullptr) << error;
    auto frame = tone(735);
    b->submit(frame.data(), 735);
    ASSERT_TRUE(drained(*b));
    EXPECT_EQ(b->gaps(), 0u);
    b->submit(frame.data(), 735);
    EXPECT_EQ(b->gaps(), 1u);
    EXPECT_GE(b->queuedFrames(), 8820u - 2 * kDeviceFrames);
}

TEST(SdlAudio, TheMixReachesTheDeviceSampleForSample) {
    // One file a process: other builds may run this test at the same time.
    std::string path = ::testing::TempDir() + "treadstorm_audio_" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    struct Cleanup {
        std::string file;
        ~Cleanup() { std::remove(file.c_str()); }
    } cleanup{path};
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    SdlDriver driver("disk");
    const std::size_t frames = 12 * 735;
    {
        TestWorld w;
        // The test's frames run far ahead of the device: let the queue hold them all.
        SdlAudioOptions o;
        o.maxQueuedSeconds = 1;
        ASSERT_TRUE(installSdlAudio(w, o));
        auto* engine = w.createObject("Engine")->addComponent<AudioSource>();
        engine->clip = "engine";
        engine->loop = true;
        engine->Play();
        w.runFrames(12);
        auto* device = dynamic_cast<SdlAudioBackend*>(&w.service<AudioMixer>().backend());
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->driver(), "disk");
        // The device keeps writing (silence once the mix is through): wait for the cushion,
        // the mix and a few buffers more to be in the file, then close it.
        ASSERT_TRUE(drained(*device));
        const auto wanted = static_cast<std::uintmax_t>((2205 + frames + 8 * kDeviceFrames) * 2 * sizeof(float));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code ec;
        while (std::filesystem::file_size(path, ec) < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.service<AudioMixer>().setBackend(nullptr);
    }
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<float> out;
    float x;
    while (in.read(reinterpret_cast<char*>(&x), sizeof x)) out.push_back(x);
    const auto& clip = clips::get("engine", 44100)->samples;
    // The engine starts on a zero sample, so the first sound heard is its second sample.
    std::size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    ASSERT_LT(first, out.size()) << "nothing was played";
    ASSERT_EQ(first % 2, 0u) << "left channel first";
    std::size_t at = first / 2 - 1;
    ASSERT_GE(out.size() / 2, at + frames) << "the whole mix was played";
    EXPECT_GE(at, 2205u - 735u) << "behind the cushion";
    for (std::size_t i = 0; i < frames; ++i) {
        // The start is eased in over 64 frames.
        float expected = clip[i] * (i < 64 ? static_cast<float>(i + 1) / 64.f : 1.f);
        ASSERT_NEAR(out[2 * (at + i)], expected, 1e-6f) << i;
        ASSERT_NEAR(out[2 * (at + i) + 1], expected, 1e-6f) << i;
    }
    std::remove(path.c_str());
}

}  // namespace
