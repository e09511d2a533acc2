// The simulated ad network behind AdSdk. Every request, show and start-up becomes a pending
// action due some seconds of the device's clock later; the actions change the network's
// state and raise the events when they run, in Phase::Events, ordered by due time and then
// by the order they were made. While a full-screen advert or the consent dialog suspends the
// world, the actions still run and their events wait, in order, for the first frame after.
// Nothing here is random, so a run under the same script repeats exactly.
#include "platform/adsdk/AdSdk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace ts {

namespace {

// Real-time sums drift by a few ulps; an action due within this of now counts as due.
constexpr double kDueSlack = 1e-6;

// The index is the size code, so reordering the rows changes what each code means: code 1 is 300
// by 250. Codes 8 to 11 carry width 0 and only a height, and the height is the one dimension
// adLoaded passes on.
constexpr std::array<AdSize, 12> kSizes = {{{300, 50},
                                            {300, 250},
                                            {320, 50},
                                            {336, 280},
                                            {468, 60},
                                            {728, 90},
                                            {970, 90},
                                            {970, 250},
                                            {0, 50},
                                            {0, 90},
                                            {0, 250},
                                            {0, 280}}};

// One bit per format, so a unit's mask in units_ can hold several: Banner is 1, Interstitial 2,
// RewardedVideo 4, and an id registered for banners and rewarded videos holds 5.
unsigned bit(AdFormat f) { return 1u << static_cast<unsigned>(f); }

const char* formatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewarded video";
    }
    return "?";
}

std::string seconds(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", v);
    return buf;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    // Text of nothing but blanks and tabs ends here; without this return, substr would be given
    // npos as its start and throw.
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The list is built at the first call and lives to the end of the program. presentation() picks
// from it modulo its size, so it must keep at least one entry.
const std::vector<AdCreative>& adCreatives() {
    static const std::vector<AdCreative> creatives = {
        {"Harbour Lights", "Guide every ship home in a puzzle of lighthouses", "Install free", 0},
        {"Skyline Kitchen", "Cook for a whole city, one order at a time", "Play now", 1},
        {"Orbit Gardens", "Grow a garden on a planet the size of a park", "Install free", 2},
        {"Summit Run", "Race the avalanche down the mountain", "Play now", 3},
    };
    return creatives;
}

std::optional<AdSize> adSizeOf(int sizeCode) {
    // The range is checked while the code is still signed; a negative code cast first would become
    // a huge index.
    if (sizeCode < 0 || sizeCode >= static_cast<int>(kSizes.size())) return std::nullopt;
    return kSizes[static_cast<std::size_t>(sizeCode)];
}

AdSdk::AdSdk(World& world) : world_(world) {}

double AdSdk::now() const { return world_.time().deviceTime; }

bool AdSdk::suspendsWorld() const { return showing_.has_value() || consentDialogOpen_; }

// Even a delay of 0 only queues the action: it runs in a later Events phase, never inside the
// caller. seq_ numbers the actions as they are made, which settles the order of those due at the
// same time.
void AdSdk::later(double seconds, std::function<void()> run) {
    pending_.push_back({now() + seconds, seq_++, std::move(run)});
}

void AdSdk::phase(Phase p) {
    if (p != Phase::Events) return;
    // Decided before any action runs, so events held back by this phase's own actions are not
    // delivered until a later one.
    bool deliverHeld = !world_.suspended() && !held_.empty();
    if (!deliverHeld && pending_.empty()) return;
    double limit = now() + kDueSlack;
    // Actions still to come keep their place at the front and the due ones gather at the tail.
    // They leave pending_ before anything runs, because handlers and actions may call later(),
    // which can reallocate the vector under a loop.
    auto split =
        std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& a) { return a.due > limit; });
    std::vector<Pending> due(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    // The partition leaves actions in the order they were made, not the order they fall due, and
    // std::sort is not stable, so the seq comparison is what keeps ties in order. A shown event
    // and an end due at the same moment run in that order.
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    // What the app missed while it was suspended comes first, as it happened.
    if (deliverHeld) {
        // The list is moved out first because each held call goes through raise() again: if a
        // handler has suspended the world meanwhile, the remaining events put themselves back into
        // held_, still in order.
        std::vector<std::function<void()>> held = std::move(held_);
        held_.clear();
        for (auto& h : held) h();
    }
    // What these actions cause (a handler's new request with no latency) waits for the next
    // delivery, so one delivery always ends.
    for (auto& a : due) a.run();
}

// Queued actions are dropped without running, so an advert on screen ends with no dismissed or
// closed event. The loading marks must go with them: the actions that would have erased them no
// longer exist, and a mark left behind would make ignoredLoad() turn away every later request for
// that unit.
void AdSdk::shutdown() {
    pending_.clear();
    held_.clear();
    showing_.reset();
    interstitialLoading_.clear();
    rewardedLoading_.clear();
}

void AdSdk::note(const std::string& what) { world_.log().write("AdSdk: " + what); }
void AdSdk::warn(const std::string& what) { world_.log().write("AdSdk: warning: " + what); }
void AdSdk::error(const std::string& what) { world_.log().write("AdSdk: error: " + what); }

// The arguments have their own parameter pack V, apart from the event's A, so they are deduced as
// plain values even where the event takes references, and a held event can keep copies of them.
template <class... A, class... V> void AdSdk::raise(AdEvent<A...>& event, const char* name, const V&... args) {
    if (world_.suspended()) {
        // The arguments are copied because the caller's strings may be gone at delivery. The event
        // is held by reference and the name as a bare pointer, so pass a member event and a string
        // literal. The call repeats raise(), which checks the suspension afresh.
        held_.push_back([this, &event, name, args...] { raise(event, name, args...); });
        return;
    }
    const std::string step = std::string("ad event ") + name;
    event.raise(world_, step.c_str(), args...);
}

// A false return means the operation stops and hands back result: false before start-up has
// finished, true for an id without the format's bit. On success result is left untouched, so
// callers set it to true beforehand.
bool AdSdk::admit(const char* op, const std::string& id, AdFormat format, bool& result) {
    if (!initialised_) {
        error(std::string(op) + "(" + id + "): the SDK has not finished starting");
        result = false;
        return false;
    }
    auto it = units_.find(id);
    // Looked up with find, since operator[] would add an empty entry for every unknown id. An id
    // registered for another format fails the bit test and gets the same warning.
    if (it == units_.end() || !(it->second & bit(format))) {
        warn(std::string(op) + "(" + id + "): not registered as a " + formatName(format) + " unit");
        result = true;
        return false;
    }
    return true;
}

// ---- start-up and units

bool AdSdk::start(const std::string& adUnitId) {
    if (adUnitId.empty()) {
        error("start(): the ad unit id is empty, start-up refused");
        return false;
    }
    // started_ is set at the first accepted call, well before initialised_, so a second start
    // during the init delay also lands here and cannot queue a second initialised event.
    if (started_) {
        warn("start(" + adUnitId + "): the SDK is already started");
        return true;
    }
    started_ = true;
    later(script_.initDelay, [this, adUnitId] {
        // Set before the event is raised, so that a handler of sdkInitialized can register units
        // straight away without being refused by the start-up check.
        initialised_ = true;
        raise(sdkInitialized, "sdkInitialized", adUnitId);
    });
    return true;
}

bool AdSdk::registerUnits(const std::vector<std::string>& ids, AdFormat format) {
    if (!initialised_) {
        error(std::string("registerUnits(") + formatName(format) + "): the SDK has not finished starting");
        return false;
    }
    for (auto& id : ids) {
        if (id.empty()) {
            warn(std::string("registerUnits(") + formatName(format) + "): an empty ad unit id is skipped");
            continue;
        }
        // A new id starts from an empty mask, and the bit is added to whatever is there, so
        // registering twice is harmless and a second format does not cancel the first.
        units_[id] |= bit(format);
    }
    return true;
}

// ---- banners

bool AdSdk::requestBanner(const std::string& id, int positionCode, int sizeCode, const std::string& /*keywords*/,
                          const std::string& /*userDataKeywords*/) {
    bool result = true;
    if (!admit("requestBanner", id, AdFormat::Banner, result)) return result;
    auto size = adSizeOf(sizeCode);
    if (positionCode < 0 || positionCode > 6 || !size) {
        // The size is reported first when both codes are bad. No banner record is made or changed
        // on this path; the caller learns of the failure through adFailed after the usual latency.
        std::string why = !size ? "unknown size code " + std::to_string(sizeCode)
                                : "unknown position code " + std::to_string(positionCode);
        warn("requestBanner(" + id + "): " + why);
        later(script_.latency, [this, id, why] { raise(adFailed, "adFailed", id, why); });
        return true;
    }
    // A repeated request reuses the id's record and its view number, so the advert already in it
    // keeps its old place and size until the new load fills.
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.first == id; });
    if (it == banners_.end()) {
        banners_.push_back({id, Banner{nextView_++, positionCode, sizeCode, false, false}});
        it = std::prev(banners_.end());
    }
    // The outcome is fixed when the request is made: changing the script during the latency does
    // not alter a load already under way.
    bool fill = script_.bannerFill;
    // The load remembers the view number, not the iterator, which later insertions or erasures
    // could invalidate. Request (view 1), destroy, request again (view 2): the first load finds
    // view 2 under the id, does not match, and ends without an event.
    std::uint64_t view = it->second.view;
    later(script_.latency, [this, id, view, fill, positionCode, sizeCode] {
        auto b = std::find_if(banners_.begin(), banners_.end(), [&](auto& e) { return e.first == id; });
        if (b == banners_.end() || b->second.view != view) return;  // destroyed meanwhile
        // A failed refresh leaves the record alone, so an advert loaded earlier stays as it was.
        if (!fill) {
            raise(adFailed, "adFailed", id, std::string("no fill"));
            return;
        }
        // The advert arrives in its view at the place and size it was asked for, and shows.
        b->second.position = positionCode;
        b->second.sizeCode = sizeCode;
        b->second.loaded = true;
        b->second.visible = true;
        raise(adLoaded, "adLoaded", id, static_cast<float>(kSizes[static_cast<std::size_t>(sizeCode)].height));
    });
    return true;
}

bool AdSdk::showBanner(const std::string& id, bool show) {
    bool result = true;
    if (!admit("showBanner", id, AdFormat::Banner, result)) return result;
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.first == id; });
    if (it == banners_.end()) {
        warn("showBanner(" + id + "): no banner has been requested for this ad unit");
        return true;
    }
    // This works before the advert has loaded too, but a fill sets the flag to true again, so a
    // hide made during a load lasts until that load fills.
    it->second.visible = show;
    return true;
}

bool AdSdk::destroyBanner(const std::string& id) {
    bool result = true;
    if (!admit("destroyBanner", id, AdFormat::Banner, result)) return result;
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.first == id; });
    if (it == banners_.end()) {
        warn("destroyBanner(" + id + "): no banner has been requested for this ad unit");
        return true;
    }
    // Erasing keeps the others in first-request order, the order presentation() lists them in. A
    // load still pending for this banner will no longer find its view and raises nothing.
    banners_.erase(it);
    return true;
}

// ---- interstitials

bool AdSdk::requestInterstitial(const std::string& id, const std::string& /*keywords*/,
                                const std::string& /*userDataKeywords*/) {
    bool result = true;
    if (!admit("requestInterstitial", id, AdFormat::Interstitial, result)) return result;
    if (ignoredLoad("requestInterstitial", id, interstitialLoading_, interstitialLoaded_, "an interstitial"))
        return true;
    bool fill = script_.interstitialFill;
    // Pacing is judged at the request, not at the show, so an interstitial already loaded can
    // still be shown inside the interval. The reason goes to the log only; the app receives a
    // plain "no fill".
    if (std::string why = paced(); fill && !why.empty()) {
        note("requestInterstitial(" + id + "): no fill: " + why);
        fill = false;
    }
    // A request that will get no fill is marked as loading as well, so repeats are ignored until
    // its answer arrives.
    interstitialLoading_.insert(id);
    later(script_.latency, [this, id, fill] {
        // The mark is cleared before any event goes out, so a handler of the failure can request
        // the same unit again at once.
        interstitialLoading_.erase(id);
        if (!fill) {
            raise(interstitialFailed, "interstitialFailed", id, std::string("no fill"));
            return;
        }
        interstitialLoaded_[id] = true;
        raise(interstitialLoaded, "interstitialLoaded", id);
    });
    return true;
}

bool AdSdk::showInterstitial(const std::string& id) {
    bool result = true;
    if (!admit("showInterstitial", id, AdFormat::Interstitial, result)) return result;
    if (showing_) {
        warn("showInterstitial(" + id + "): another advert is on screen");
        return true;
    }
    auto it = interstitialLoaded_.find(id);
    if (it == interstitialLoaded_.end() || !it->second) {
        warn("showInterstitial(" + id + "): no interstitial is loaded");
        return true;
    }
    // The entry stays in the map as false, which ignoredLoad() reads as empty, so the next load
    // may be requested as soon as the show begins.
    it->second = false;
    std::uint64_t token = nextToken_++;
    showing_ = Showing{FullScreenKind::Interstitial,   id,      now(), script_.interstitialLength, token,
                       script_.interstitialCloseAfter, shows_++};
    // Queued before the end, so even a length of 0 gives shown first and dismissed second. If the
    // world is suspended when it runs, raise() holds the event.
    later(0, [this, id] { raise(interstitialShown, "interstitialShown", id); });
    later(script_.interstitialLength, [this, token] { endFullScreen(token); });
    return true;
}

// ---- rewarded videos

bool AdSdk::requestRewardedVideo(const std::string& id, const std::vector<std::string>& /*mediationSettings*/,
                                 const std::string& /*keywords*/, const std::string& /*userDataKeywords*/,
                                 double /*latitude*/, double /*longitude*/, const std::string& /*customerId*/) {
    bool result = true;
    if (!admit("requestRewardedVideo", id, AdFormat::RewardedVideo, result)) return result;
    if (ignoredLoad("requestRewardedVideo", id, rewardedLoading_, rewardedLoaded_, "a video")) return true;
    // Only NoFill refuses the load. The PlayFail and Never modes load a video normally and take
    // effect in showRewardedVideo().
    bool fill = script_.rewarded != RewardedMode::NoFill;
    rewardedLoading_.insert(id);
    later(script_.latency, [this, id, fill] {
        rewardedLoading_.erase(id);
        if (!fill) {
            raise(rewardedVideoFailed, "rewardedVideoFailed", id, std::string("no fill"));
            return;
        }
        rewardedLoaded_[id] = true;
        raise(rewardedVideoLoaded, "rewardedVideoLoaded", id);
    });
    return true;
}

bool AdSdk::showRewardedVideo(const std::string& id, const std::string& /*customData*/) {
    bool result = true;
    if (!admit("showRewardedVideo", id, AdFormat::RewardedVideo, result)) return result;
    // Failures of a show reach the app as an event in a later delivery, while the call itself
    // still returns true.
    auto failToPlay = [this, id](std::string why) {
        later(0, [this, id, why] { raise(rewardedVideoFailedToPlay, "rewardedVideoFailedToPlay", id, why); });
    };
    // Tested before the loaded video is looked up, so a show refused because the screen is taken
    // does not use the video up.
    if (showing_) {
        failToPlay("another advert is showing");
        return true;
    }
    auto it = rewardedLoaded_.find(id);
    if (it == rewardedLoaded_.end() || !it->second) {
        failToPlay("no video loaded");
        return true;
    }
    it->second = false;  // a show uses the video up, whatever becomes of it
    // The mode is read at the show, not at the load. Never ends here with no event at all, which
    // lets a script play a network that stays silent.
    switch (script_.rewarded) {
        case RewardedMode::PlayFail: failToPlay("video failed to play"); return true;
        case RewardedMode::Never: return true;
        case RewardedMode::Fill:
        case RewardedMode::NoFill:  // loaded before the script changed: it plays
            break;
    }
    std::uint64_t token = nextToken_++;
    // No close control: it plays to its end.
    showing_ = Showing{FullScreenKind::RewardedVideo,           id,      now(), script_.videoLength, token,
                       std::numeric_limits<double>::infinity(), shows_++};
    later(0, [this, id] { raise(rewardedVideoShown, "rewardedVideoShown", id); });
    later(script_.videoLength, [this, token] { endFullScreen(token); });
    return true;
}

// The token ties a queued end to its own advert. If advert 1 is closed early and advert 2 is on
// screen when the end of advert 1 falls due, 1 does not match 2 and advert 2 plays on.
void AdSdk::endFullScreen(std::uint64_t token) {
    if (!showing_ || showing_->token != token) return;  // closed early: already ended
    // Copied because takeOffScreen() empties showing_. The screen is cleared before the closing
    // events go out, so a handler that shows the next advert does not find this one in its way.
    Showing s = *showing_;
    takeOffScreen();
    finish(s, false);
}

void AdSdk::takeOffScreen() {
    // The time is noted while showing_ still tells the kind. Rewarded videos do not count towards
    // the interval between interstitials.
    if (showing_ && showing_->kind == FullScreenKind::Interstitial) lastInterstitialClosedAt_ = now();
    showing_.reset();
}

// Started at 100 with a control after 5 seconds, this gives about 2 at 103 and 0 from 105 on. It
// is also 0 with nothing on screen, so callers must test showing_ themselves.
double AdSdk::closeControlIn() const {
    if (!showing_) return 0;
    return std::max(0.0, showing_->startedAt + showing_->closeAfter - now() - kDueSlack);
}

// The caller returns true on a hit and raises no event for the ignored request; the load already
// under way still brings its own.
bool AdSdk::ignoredLoad(const char* op, const std::string& id, const std::set<std::string>& loading,
                        const std::map<std::string, bool>& loaded, const char* what) {
    if (loading.count(id)) {
        note(std::string(op) + "(" + id + "): ignored, a load for this ad unit is already under way");
        return true;
    }
    if (auto it = loaded.find(id); it != loaded.end() && it->second) {
        note(std::string(op) + "(" + id + "): ignored, this ad unit already holds " + what);
        return true;
    }
    return false;
}

std::string AdSdk::paced() {
    double grace = script_.interstitialGrace;
    if (grace > 0) {
        double engaged = engagedSeconds();
        // With a grace of 120 and 45 seconds engaged, the request is refused. A grace of 0 or less
        // skips the check and leaves the store unread.
        if (engaged + kDueSlack < grace)
            return "a new user, " + seconds(engaged) + " engaged of the " + seconds(grace) +
                   " before a first interstitial";
    }
    double interval = script_.interstitialInterval;
    if (interval <= 0) return "";
    std::string rule = "at most one interstitial in " + seconds(interval);
    // Asked before the last closing time, which at this point is unset or belongs to an earlier
    // interstitial and might already be past the interval.
    if (showing_ && showing_->kind == FullScreenKind::Interstitial)
        return "an interstitial is on screen (" + rule + ")";
    if (!lastInterstitialClosedAt_) return "";
    double since = now() - *lastInterstitialClosedAt_;
    // With an interval of 60 and a closing at 200, a request at 230 is refused and one at 260 may
    // fill; the slack keeps rounding from refusing it exactly on the boundary.
    if (since + kDueSlack >= interval) return "";
    return "the last interstitial closed " + seconds(since) + " ago (" + rule + ")";
}

void AdSdk::finish(const Showing& s, bool early) {
    if (s.kind == FullScreenKind::Interstitial) {
        raise(interstitialDismissed, "interstitialDismissed", s.id);
        return;
    }
    // A video that played to its end gives its reward before the closed event, with the label and
    // amount the script holds at that moment, not those from the show.
    if (!early)
        raise(rewardedVideoReceivedReward, "rewardedVideoReceivedReward", s.id, script_.rewardLabel,
              script_.rewardAmount);
    raise(rewardedVideoClosed, "rewardedVideoClosed", s.id);
}

bool AdSdk::closeFullScreen() {
    if (!showing_ || closeControlIn() > 0) return false;
    // Off the screen at once; the closing event follows in the next delivery, and the end
    // that was due later finds its advert gone.
    Showing s = *showing_;
    // Done in this call, so the pacing interval runs from the tap and not from the later event.
    takeOffScreen();
    later(0, [this, s] { finish(s, true); });
    return true;
}

Presentation AdSdk::presentation() const {
    Presentation p;
    const std::vector<AdCreative>& creatives = adCreatives();
    for (auto& [id, b] : banners_)
        if (b.loaded && b.visible)
            p.banners.push_back({id, b.position, b.sizeCode, kSizes[static_cast<std::size_t>(b.sizeCode)],
                                 creatives[b.view % creatives.size()]});
    if (showing_) {
        // Clamped because the advert stays in showing_ until an Events phase runs its end, and by
        // then the clock may have passed it.
        double left = std::max(0.0, showing_->startedAt + showing_->length - now());
        // For a rewarded video this is infinite, so the control is reported as not available and
        // its countdown is cut to the time left: 12 seconds into a 30-second video both figures
        // read 18.
        double closeIn = closeControlIn();
        p.fullScreen = FullScreenAdvert{showing_->kind,
                                        showing_->id,
                                        static_cast<float>(showing_->length),
                                        static_cast<float>(left),
                                        closeIn <= 0,
                                        static_cast<float>(std::min(closeIn, left)),
                                        creatives[static_cast<std::size_t>(showing_->creative) % creatives.size()]};
    }
    p.consentDialog = consentDialogOpen_;
    return p;
}

// ---- consent

std::optional<bool> AdSdk::gdprApplies() const {
    // The forced flag outranks the script, even one that says GDPR does not apply, and nothing in
    // this class clears it.
    if (gdprForced_) return true;
    return script_.gdpr;
}

int AdSdk::consentStatus() {
    int v = world_.store().getInt(kConsentKey, 0);
    if (v < 0 || v > 4) {
        // A stored value we never write: read it as undetermined, keep it, say so once.
        if (!badConsentWarned_) warn("stored consent status " + std::to_string(v) + " is not 0 to 4; read as 0");
        badConsentWarned_ = true;
        return 0;
    }
    return v;
}

// Writes the status without a range check, so the values must come from callers that keep to 0 to
// 4.
void AdSdk::setConsent(int status) { world_.store().setInt(kConsentKey, status); }

// ---- engagement

double AdSdk::engagedSeconds() {
    // The store is read once and engaged_ is the running figure from then on, fractions included.
    // engagedStored_ keeps the raw stored number, so addEngagedTime() can tell when enough has
    // been added to write again.
    if (!engaged_) {
        // A stored value we never write (negative) counts as none.
        int stored = world_.store().getInt(kEngagedKey, 0);
        engaged_ = std::max(0, stored);
        engagedStored_ = stored;
    }
    return *engaged_;
}

void AdSdk::addEngagedTime(double seconds) {
    double grace = script_.interstitialGrace;
    // Written as !(x > 0) so that NaN is turned away along with zero and negatives; an infinite
    // time would otherwise spend the whole grace in one call.
    if (!(grace > 0) || !(seconds > 0) || !std::isfinite(seconds)) return;
    // This call must come before engagedStored_ is used below, as it is what fills that field from
    // the store.
    double engaged = engagedSeconds();
    if (engaged >= grace) return;  // spent: nothing more to count
    engaged_ = std::min(engaged + seconds, grace);
    // Written every ten whole seconds and when the grace is spent: a new user's first minutes
    // cost the store a dozen writes, and a run that ends meanwhile loses less than ten seconds.
    constexpr int kWriteEvery = 10;
    // The slack lets a sum such as 9.9999999 count as 10, and the cap at the largest int keeps the
    // cast below within range.
    const double whole =
        std::floor(std::min(*engaged_ + kDueSlack, static_cast<double>(std::numeric_limits<int>::max())));
    const bool spent = *engaged_ + kDueSlack >= grace;
    // With 20 stored, 29.5 engaged writes nothing and 30 writes 30. With a grace of 125 and 120
    // stored, reaching 125 writes at once because the grace is spent. The first test avoids
    // writing the same number again.
    if (whole > engagedStored_ && (spent || whole >= static_cast<double>(engagedStored_) + kWriteEvery)) {
        engagedStored_ = static_cast<int>(whole);
        world_.store().setInt(kEngagedKey, engagedStored_);
    }
}

void AdSdk::loadConsentDialog() {
    // Each fetch takes a new number and only the newest may mark the dialog ready: after two calls
    // within the latency, the first action finds 1 against 2 and does nothing, so readiness counts
    // from the second.
    std::uint64_t load = ++consentLoad_;
    later(script_.latency, [this, load] {
        if (load == consentLoad_) consentDialogLoaded_ = true;
    });
}

void AdSdk::showConsentDialog() {
    if (!consentDialogLoaded_) {
        warn("showConsentDialog(): the consent dialog has not been loaded");
        return;
    }
    // A show uses the fetched dialog up, so another needs a new loadConsentDialog(). Once open it
    // suspends the world until grantConsent() or revokeConsent() closes it.
    consentDialogLoaded_ = false;
    consentDialogOpen_ = true;
}

void AdSdk::grantConsent() {
    setConsent(4);
    consentDialogOpen_ = false;
}

void AdSdk::revokeConsent() {
    setConsent(1);
    consentDialogOpen_ = false;
}

void AdSdk::forceGdprApplicable() { gdprForced_ = true; }

// ---- script

std::string AdSdk::script(const std::string& key, const std::string& value) {
    std::string err = script_.set(key, value);
    // This key also writes the stored status, replacing the user's earlier choice. The error is
    // tested first so that a refused value never reaches the store; reading the optional relies on
    // a successful set having filled it.
    if (err.empty() && key == "consent") setConsent(*script_.consent);
    return err;
}

std::string AdSdk::scriptFromArgs(const std::vector<std::string>& settings) {
    std::string errors;
    for (auto& s : settings) {
        // Split at the first equals sign, so a value may contain others: "a = b=c" gives key "a"
        // and value "b=c". A bad item adds its message and the loop goes on to the next.
        auto eq = s.find('=');
        std::string err = eq == std::string::npos ? "ad network: \"" + s + "\" is not KEY=VALUE"
                                                  : script(trim(s.substr(0, eq)), trim(s.substr(eq + 1)));
        if (!err.empty()) errors += (errors.empty() ? "" : "; ") + err;
    }
    return errors;
}

std::string AdSdk::scriptFromEnvironment() {
    const char* env = std::getenv("TREADSTORM_ADS");
    if (!env) return "";
    std::vector<std::string> items;
    std::string text(env);
    std::size_t from = 0;
    // The bound includes size() so that a trailing comma ends cleanly: after "a=1," from is 4,
    // substr gives an empty item, which is skipped, and the missing comma ends the loop. Values
    // cannot contain commas here.
    while (from <= text.size()) {
        auto comma = text.find(',', from);
        std::string item = trim(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::string err = scriptFromArgs(items);
    return err.empty() ? "" : "TREADSTORM_ADS: " + err;
}

}  // namespace ts
