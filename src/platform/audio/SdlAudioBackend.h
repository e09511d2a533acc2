// SdlAudioBackend: the sound card behind the mixer. It opens SDL's default output device for
// float stereo at the mixer's rate and queues each frame's mix to it, keeping a short cushion
// ahead of the device so an uneven frame does not starve it, and dropping what a stall piled
// up so the sound never lags the game. installSdlAudio puts it behind a world's mixer, or
// keeps the silent back end with one log line when no device can be opened.
#pragma once

#include "platform/audio/AudioMixer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ts {

struct SdlAudioOptions {
    int sampleRate = 44100;         // what the mixer makes; SDL converts if the device differs
    int deviceFrames = 1024;        // the device's own buffer
    float cushionSeconds = 0.05f;   // queued ahead of the sound at the start and after a gap
    float maxQueuedSeconds = 0.2f;  // beyond this the oldest part of a mix is dropped
};

class SdlAudioBackend : public AudioBackend {
public:
    // The default output device, playing; null with SDL's reason in `error` when there is none.
    static std::unique_ptr<SdlAudioBackend> open(std::string& error, const SdlAudioOptions& options = {});
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    int sampleRate() const override { return options_.sampleRate; }
    bool wantsSamples() const override { return true; }
    void submit(const float* mix, std::size_t frames) override;

    // Frames waiting for the device.
    std::size_t queuedFrames() const;
    // Times the device had run dry when a mix came (the cushion is laid again each time).
    std::size_t gaps() const { return gaps_; }
    // Frames of mix thrown away because too much was already waiting.
    std::size_t droppedFrames() const { return dropped_; }
    const std::string& driver() const { return driver_; }

private:
    SdlAudioBackend(std::uint32_t device, SdlAudioOptions options, std::string driver);
    void queue(const float* frames, std::size_t count);

    std::uint32_t device_;
    SdlAudioOptions options_;
    std::string driver_;
    std::size_t cushionFrames_;
    std::size_t maxFrames_;
    bool started_ = false;
    std::size_t gaps_ = 0;
    std::size_t dropped_ = 0;
    std::vector<float> fade_;
};

// Puts the default sound device behind the world's mixer. Without one the mixer keeps the
// silent back end and the log says so once. True when a device is open.
bool installSdlAudio(World& world, const SdlAudioOptions& options = {});

}  // namespace ts
