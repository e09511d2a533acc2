// SdlAudioBackend: SDL's queue-based output. The queue is filled on the main thread once a
// frame and drained by SDL's own audio thread, so nothing here is shared between threads.
#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>

namespace ts {

namespace {

constexpr std::size_t kChannels = 2;
constexpr std::size_t kBytesPerFrame = kChannels * sizeof(float);
// A jump in the sound (after a gap or a drop) is eased in over this many frames.
constexpr std::size_t kFadeInFrames = 64;

// ALSA's library writes its own lines to the terminal when it finds no device (eight of them
// on a machine without sound); SDL hands its failure on, and the game says it in one line.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string& error, const SdlAudioOptions& options) {
    if (options.sampleRate <= 0 || options.deviceFrames <= 0) {
        error = "bad audio options";
        return nullptr;
    }
    snd_lib_error_set_handler(quietAlsa);  // the library SDL loads is this one
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = options.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(kChannels);
    want.samples = static_cast<Uint16>(std::min(options.deviceFrames, 32768));
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the device takes, so the mixer's rate - and
    // with it every clip's timing - is the same as headless.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(device, options, driver ? driver : ""));
    SDL_PauseAudioDevice(device, 0);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(std::uint32_t device, SdlAudioOptions options, std::string driver)
    : device_(device), options_(options), driver_(std::move(driver)) {
    cushionFrames_ = static_cast<std::size_t>(std::max(0.f, options_.cushionSeconds) * options_.sampleRate);
    maxFrames_ = std::max(cushionFrames_ + 1,
                          static_cast<std::size_t>(std::max(0.f, options_.maxQueuedSeconds) * options_.sampleRate));
}

SdlAudioBackend::~SdlAudioBackend() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t SdlAudioBackend::queuedFrames() const { return SDL_GetQueuedAudioSize(device_) / kBytesPerFrame; }

void SdlAudioBackend::queue(const float* frames, std::size_t count) {
    if (count > 0) SDL_QueueAudio(device_, frames, static_cast<Uint32>(count * kBytesPerFrame));
}

void SdlAudioBackend::submit(const float* mix, std::size_t frames) {
    if (!mix || frames == 0) return;
    std::size_t queued = queuedFrames();
    bool jump = false;
    if (queued == 0) {
        // The start, or the device ran dry (a slow frame): lay the cushion again, as far as
        // this mix does not fill it itself.
        if (started_) ++gaps_;
        started_ = true;
        std::size_t pad = cushionFrames_ > frames ? cushionFrames_ - frames : 0;
        fade_.assign(pad * kChannels, 0.f);
        queue(fade_.data(), pad);
        queued = pad;
        jump = true;
    }
    std::size_t skip = 0;
    if (queued + frames > maxFrames_) {
        // More than the device will play soon (a stall, or a device that stopped taking
        // sound): keep the newest, back to the cushion's length, so the sound stays with
        // the game.
        if (queued >= cushionFrames_) {
            SDL_ClearQueuedAudio(device_);
            dropped_ += queued;
            queued = 0;
        }
        skip = queued + frames > cushionFrames_ ? queued + frames - cushionFrames_ : 0;
        dropped_ += skip;
        jump = true;
    }
    const float* from = mix + skip * kChannels;
    std::size_t count = frames - skip;
    if (jump) {
        std::size_t n = std::min(count, kFadeInFrames);
        fade_.assign(from, from + n * kChannels);
        for (std::size_t i = 0; i < n; ++i) {
            float k = static_cast<float>(i + 1) / static_cast<float>(kFadeInFrames);
            fade_[2 * i] *= k;
            fade_[2 * i + 1] *= k;
        }
        queue(fade_.data(), n);
        from += n * kChannels;
        count -= n;
    }
    queue(from, count);
}

bool installSdlAudio(World& world, const SdlAudioOptions& options) {
    std::string error;
    auto backend = SdlAudioBackend::open(error, options);
    if (!backend) {
        world.log().warning("Audio: no sound device (" + error + "), playing silently");
        world.service<AudioMixer>().setBackend(std::make_unique<SilentAudioBackend>(options.sampleRate));
        return false;
    }
    world.service<AudioMixer>().setBackend(std::move(backend));
    return true;
}

}  // namespace ts
