// AudioMixer: following the sources, the voices and the mix.
#include "platform/audio/AudioMixer.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/JobSystem.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Adds up to `frames` frames of a clip, read from `pos` on at `step` clip samples a frame
// with linear interpolation, into the interleaved stereo `out`, scaled by `gain` and
// `envelope(frame)`. A loop reads on from its end into its start; a clip that does not
// loop stops at its end.
template <class Envelope>
void render(const std::vector<float>& samples, double pos, double step, bool loops, Vec2 gain, std::size_t frames,
            float* out, Envelope envelope) {
    const double length = static_cast<double>(samples.size());
    if (length <= 0) return;
    for (std::size_t i = 0; i < frames; ++i) {
        if (pos >= length) {
            if (!loops) break;
            pos = std::fmod(pos, length);
        }
        auto a = static_cast<std::size_t>(pos);
        std::size_t b = a + 1 < samples.size() ? a + 1 : (loops ? 0 : a);
        float t = static_cast<float>(pos - static_cast<double>(a));
        float x = (samples[a] + (samples[b] - samples[a]) * t) * envelope(i);
        out[2 * i] += x * gain.x;
        out[2 * i + 1] += x * gain.y;
        pos += step;
    }
}

}  // namespace

AudioMixer::AudioMixer(World& world) : world_(world), backend_(std::make_unique<SilentAudioBackend>()) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    owedFrames_ = 0;
    releases_.clear();
    // What was heard through the old back end needs no fade through the new one.
    for (auto& v : voices_) v.heard = false;
}

void AudioMixer::shutdown() {
    voices_.clear();
    releases_.clear();
    sources_.clear();
    listener_.reset();
}

std::shared_ptr<const AudioClip> AudioMixer::clip(const std::string& name) {
    if (name.empty()) return nullptr;
    auto c = clips::get(name, backend_->sampleRate());
    if (!c && reportedUnknown_.insert(name).second) world_.log().write("Audio: no clip named \"" + name + "\"");
    return c;
}

template <class Pred> void AudioMixer::cut(Pred which) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (!which(v)) return false;
        if (v.heard) releases_.push_back({v.clip, v.position, v.step, v.loops, v.gain});
        return true;
    });
}

void AudioMixer::add(AudioSource* s) {
    if (s->followed_) return;
    s->followed_ = ++serial_;
    sources_.push_back({Ref<AudioSource>(s), s->starts, s->oneShots, s->followed_});
    // A source already playing when it is enabled (play on awake) sounds from now.
    if (s->isPlaying())
        if (auto c = clip(s->clip)) {
            voices_.push_back({Ref<AudioSource>(s), s->followed_, c, 0, true});
            sources_.back().sounding = true;
        }
}

// Costs nothing now, so that a world of 40,000 sources is torn down in linear time: the
// next frame (or a look at the voices) drops the source and cuts its voices.
void AudioMixer::remove(AudioSource* s) {
    if (!s->followed_) return;
    s->followed_ = 0;
    ++removed_;
}

bool AudioMixer::live(const Voice& v) {
    const AudioSource* s = v.source.get();
    return s && s->followed_ == v.serial;
}

void AudioMixer::settle() {
    if (removed_ == 0) return;
    removed_ = 0;
    std::erase_if(sources_, [](const Followed& f) {
        const AudioSource* s = f.source.get();
        return !s || s->followed_ != f.serial;
    });
    cut([](const Voice& v) { return !live(v); });
}

std::size_t AudioMixer::voiceCount() const {
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), live));
}

void AudioMixer::setListener(AudioListener* l) { listener_ = l; }

void AudioMixer::clearListener(AudioListener* l) {
    if (listener_.get() == l) listener_.reset();
}

// Turns what the game did to a source since the last frame into voices.
void AudioMixer::follow(Followed& f) {
    AudioSource& s = *f.source;
    auto ownClip = [&](const Voice& v) { return v.main && v.source.get() == &s; };
    if (s.starts != f.starts) {
        f.starts = s.starts;
        if (f.sounding) cut(ownClip);
        f.sounding = false;
        if (s.isPlaying())
            if (auto c = clip(s.clip)) {
                voices_.push_back({Ref<AudioSource>(&s), f.serial, c, 0, true});
                f.sounding = true;
            }
    } else if (!s.isPlaying() && f.sounding) {
        // (A silent source costs no look through the voices: a crowd's are mostly silent.)
        cut(ownClip);
        f.sounding = false;
    }
    if (s.oneShots != f.oneShots) {
        int n = s.oneShots - f.oneShots;
        f.oneShots = s.oneShots;
        if (auto c = clip(s.lastOneShot))
            for (int i = 0; i < n; ++i) voices_.push_back({Ref<AudioSource>(&s), f.serial, c, 0, false});
    }
}

Vec2 AudioMixer::gains(const AudioSource& s) const {
    float g = std::max(0.f, s.volume) * std::max(0.f, masterVolume);
    AudioListener* l = listener_.get();
    float blend = math::clamp01(s.spatialBlend);
    if (!l || blend <= 0) return {g, g};
    const Transform& lt = l->transform();
    Vec3 to = s.transform().position() - lt.position();
    float d = glm::length(to);
    float att = 1;
    if (d > s.minDistance) att = s.minDistance / d;
    if (d >= s.maxDistance) att = 0;
    float pan = d > 1e-4f ? math::clamp(glm::dot(to / d, lt.right()), -1.f, 1.f) : 0.f;
    float left = att * std::sqrt(1 - pan);
    float right = att * std::sqrt(1 + pan);
    return {g * (1 - blend + blend * left), g * (1 - blend + blend * right)};
}

void AudioMixer::phase(Phase p) {
    if (p != Phase::Render) return;
    settle();
    // Which sources are gone and which changed, looked at together; then, in order, the gone
    // dropped and the changed followed (follow does nothing to one that did not change).
    const std::size_t n = sources_.size();
    looks_.resize(n);
    JobSystem::instance().crowdFor(n, n, kLookGrain, [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i) {
            const Followed& f = sources_[i];
            const AudioSource* s = f.source.get();
            looks_[i] = !s ? Look::Gone
                        : s->starts != f.starts || s->oneShots != f.oneShots || (f.sounding && !s->isPlaying())
                            ? Look::Changed
                            : Look::Same;
        }
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (looks_[i] == Look::Gone) continue;
        if (kept != i) sources_[kept] = std::move(sources_[i]);
        if (looks_[i] == Look::Changed) follow(sources_[kept]);
        ++kept;
    }
    sources_.resize(kept);
    cut([](const Voice& v) { return v.source.empty(); });

    owedFrames_ += static_cast<double>(std::max(0.f, world_.time().unscaledDeltaTime)) * backend_->sampleRate();
    auto frames = static_cast<std::size_t>(owedFrames_);
    owedFrames_ -= static_cast<double>(frames);
    mix(frames);
}

// Mixes `frames` frames (only counts them for a back end that takes no samples) and moves
// every voice on, ending those whose clip ran out. Voices move the same way whether or not
// samples are wanted, so sounds end at the same moments headless and in the window.
void AudioMixer::mix(std::size_t frames) {
    const bool wanted = backend_->wantsSamples();
    const int outRate = backend_->sampleRate();
    if (wanted) buffer_.assign(frames * 2, 0.f);
    for (auto& v : voices_) {
        AudioSource& s = *v.source;
        const double length = static_cast<double>(v.clip->samples.size());
        const double step = std::max(0.f, s.pitch) * v.clip->sampleRate / static_cast<double>(outRate);
        const bool loops = v.main && s.loop;
        if (wanted) {
            Vec2 g = gains(s);
            render(v.clip->samples, v.position, step, loops, g, frames, buffer_.data(),
                   [](std::size_t) { return 1.f; });
            if (frames > 0) {
                v.heard = true;
                v.step = step;
                v.loops = loops;
                v.gain = g;
            }
        }
        v.position += step * static_cast<double>(frames);
        if (loops && length > 0) v.position = std::fmod(v.position, length);
    }
    // Voices that ran out: a source's own clip ends its playing.
    std::vector<Ref<AudioSource>> ended;
    std::erase_if(voices_, [&](const Voice& v) {
        bool loops = v.main && v.source->loop;
        bool done = !loops && v.position >= static_cast<double>(v.clip->samples.size());
        if (done && v.main) ended.push_back(v.source);
        return done;
    });
    for (auto& r : ended)
        if (AudioSource* s = r.get()) s->clipEnded();

    // Fades of cut-off voices: heard only where samples are mixed.
    if (wanted) {
        for (auto& r : releases_) {
            std::size_t n = std::min(frames, r.left);
            const std::size_t left = r.left;
            render(r.clip->samples, r.position, r.step, r.loops, r.gain, n, buffer_.data(),
                   [left](std::size_t i) { return static_cast<float>(left - i) / static_cast<float>(kReleaseFrames); });
            r.position += r.step * static_cast<double>(n);
            const double length = static_cast<double>(r.clip->samples.size());
            if (r.loops && length > 0) r.position = std::fmod(r.position, length);
            r.left -= n;
            if (!r.loops && r.position >= length) r.left = 0;
        }
        std::erase_if(releases_, [](const Release& r) { return r.left == 0; });
    } else {
        releases_.clear();
    }

    lastPeak_ = 0;
    if (wanted) {
        for (float& x : buffer_) {
            x = math::clamp(x, -1.f, 1.f);
            lastPeak_ = std::max(lastPeak_, std::abs(x));
        }
        backend_->submit(buffer_.data(), frames);
    } else {
        backend_->submit(nullptr, frames);
    }
}

}  // namespace ts
