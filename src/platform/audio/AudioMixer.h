// AudioMixer: the sound service (world.service<AudioMixer>()). It follows every enabled
// AudioSource - starts, stops, one-shots, loops, pitch, volume and the spatial blend
// against the AudioListener - as voices over the synthesised clips, advances them by real
// time once per frame and hands the mix to a back end. The silent back end (headless, the
// default) takes no samples, but voices still start and end at the same moments, so the
// game behaves the same with or without sound. A device back end implements AudioBackend
// (SdlAudioBackend in the window). A voice cut off while it sounds (stopped, restarted, its
// object deactivated or destroyed) fades out over a few milliseconds instead of clicking.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ts {

class AudioListener;
class AudioSource;
struct AudioClip;

// Where the mixed sound goes.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int sampleRate() const = 0;
    // Whether to mix samples at all (the silent back end says no and is handed only counts).
    virtual bool wantsSamples() const = 0;
    // Interleaved stereo frames (left, right) in [-1, 1] for `frames` frames; `mix` is empty
    // when wantsSamples() is false.
    virtual void submit(const float* mix, std::size_t frames) = 0;
};

class SilentAudioBackend : public AudioBackend {
public:
    explicit SilentAudioBackend(int rate = 44100) : rate_(rate) {}
    int sampleRate() const override { return rate_; }
    bool wantsSamples() const override { return false; }
    void submit(const float*, std::size_t frames) override { framesSubmitted_ += frames; }
    std::size_t framesSubmitted() const { return framesSubmitted_; }

private:
    int rate_;
    std::size_t framesSubmitted_ = 0;
};

class AudioMixer : public Service {
public:
    explicit AudioMixer(World& world);
    ~AudioMixer() override;

    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    float masterVolume = 1;

    void phase(Phase p) override;
    void shutdown() override;

    // Sources and the listener register themselves while enabled.
    void add(AudioSource* s);
    void remove(AudioSource* s);
    void setListener(AudioListener* l);
    void clearListener(AudioListener* l);

    // Voices sounding now (a playing source's clip, and every one-shot still running).
    std::size_t voiceCount() const;
    // The loudest sample of the last mix (0 with the silent back end).
    float lastPeak() const { return lastPeak_; }
    // Left and right gains of a source as the listener hears it now.
    Vec2 gains(const AudioSource& s) const;
    // Frames over which a cut-off voice fades out (only a back end that takes samples hears it).
    static constexpr std::size_t kReleaseFrames = 256;

private:
    struct Voice {
        Ref<AudioSource> source;
        std::uint64_t serial = 0;  // the following of the source it sounds for
        std::shared_ptr<const AudioClip> clip;
        double position = 0;  // in the clip's samples
        bool main = false;    // the source's own clip (loops with it, ends its playing)
        // As last mixed, for the fade when it is cut off.
        bool heard = false;
        double step = 0;
        bool loops = false;
        Vec2 gain{0, 0};
    };
    // What is left of a cut-off voice: it goes on from where it was, fading to silence.
    struct Release {
        std::shared_ptr<const AudioClip> clip;
        double position = 0;
        double step = 0;
        bool loops = false;
        Vec2 gain{0, 0};
        std::size_t left = kReleaseFrames;
    };
    struct Followed {
        Ref<AudioSource> source;
        int starts = 0;
        int oneShots = 0;
        std::uint64_t serial = 0;  // this following of the source (its mark while it lasts)
        bool sounding = false;     // its own clip may have a voice
    };
    // A voice whose source is still followed as when the voice started.
    static bool live(const Voice& v);
    // Drops the sources that were removed and cuts their voices.
    void settle();
    std::shared_ptr<const AudioClip> clip(const std::string& name);
    void follow(Followed& f);
    // Drops the voices `which` picks, fading out those already heard.
    template <class Pred> void cut(Pred which);
    void mix(std::size_t frames);

    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Followed> sources_;
    // Per followed source, this frame: gone, changed since the last frame, or as it was (a
    // crowd's sources are mostly silent and unchanged: looked at on the job system).
    enum class Look : std::uint8_t { Same, Changed, Gone };
    std::vector<Look> looks_;
    static constexpr std::size_t kLookGrain = 256;  // sources per chunk of that loop
    std::uint64_t serial_ = 0;                      // of the last following
    std::size_t removed_ = 0;                       // sources removed since the last settle
    Ref<AudioListener> listener_;
    std::vector<Voice> voices_;
    std::vector<Release> releases_;
    std::vector<float> buffer_;
    std::set<std::string> reportedUnknown_;
    double owedFrames_ = 0;  // fractions of a frame carried between frames
    float lastPeak_ = 0;
};

}  // namespace ts
