// The ad-mediation SDK the game talks to, served by a simulated ad network of our own:
// start-up, ad unit registration, banner, interstitial and rewarded-video placements, GDPR
// consent, and the events, queued and delivered between frames (Phase::Events) on the main
// thread. Its delays count the device's clock, so neither pausing the game nor a suspension
// stops it. While it presents a full-screen advert or the consent dialog it suspends the
// world (no game step runs, game time holds) and keeps its events until the first frame after.
// It ignores a load for a unit already loading or holding an advert, and paces interstitials:
// an interval after the last one, and a new user's grace of engaged time, which the app
// reports (addEngagedTime) and the SDK keeps on the device's store.
#pragma once

#include "platform/adsdk/AdEvent.h"
#include "platform/adsdk/AdNetworkScript.h"
#include "platform/adsdk/AdPresentation.h"
#include "platform/core/World.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ts {

// Native placements are banner-format units.
enum class AdFormat { Banner, Interstitial, RewardedVideo };

// Pixel size of a maximum-size code; nullopt for a code outside 0..11.
std::optional<AdSize> adSizeOf(int sizeCode);

// Rules every per-unit operation (registration, requests, shows, destroy) keeps:
//  - before start-up has finished (the initialised event delivered) it logs an
//    "AdSdk: error: " line and returns false: the caller must stop;
//  - for an id not registered for its format it logs an "AdSdk: warning: " line, does
//    nothing and returns true: the caller goes on.
// Otherwise it returns true. The outcome always comes later, as events.
class AdSdk : public Service {
public:
    // Where the consent status lives in the stored settings (not one of the game's keys).
    static constexpr const char* kConsentKey = "adsdk.consentStatus";
    // Where the user's engaged time lives, in whole seconds, while it counts towards the grace.
    static constexpr const char* kEngagedKey = "adsdk.engagedSeconds";

    explicit AdSdk(World& world);

    void phase(Phase p) override;
    void shutdown() override;
    bool suspendsWorld() const override;

    // ---- start-up and units
    // Refuses an empty id (error line, false). The initialised event follows after init-delay.
    bool start(const std::string& adUnitId);
    bool started() const { return started_; }
    bool initialised() const { return initialised_; }
    bool registerUnits(const std::vector<std::string>& ids, AdFormat format);

    // ---- banners (and natives): position code 0..6, maximum-size code 0..11
    // A fill loads the advert into the id's view and shows it; ad loaded (height) or failed.
    bool requestBanner(const std::string& id, int positionCode, int sizeCode, const std::string& keywords,
                       const std::string& userDataKeywords);
    bool showBanner(const std::string& id, bool show);
    bool destroyBanner(const std::string& id);

    // ---- interstitials
    bool requestInterstitial(const std::string& id, const std::string& keywords, const std::string& userDataKeywords);
    // A loaded interstitial is shown full screen for its length, then dismissed; the show
    // uses it up. With none loaded: a warning, no event. Inside the pacing interval after
    // the last one closed (or while one is on screen) a request gets no fill, with a log line.
    bool showInterstitial(const std::string& id);

    // ---- rewarded videos
    bool requestRewardedVideo(const std::string& id, const std::vector<std::string>& mediationSettings,
                              const std::string& keywords, const std::string& userDataKeywords, double latitude,
                              double longitude, const std::string& customerId);
    // A loaded video plays: shown, then after video-length received reward (the script's
    // label and amount) and closed. With none loaded: failed to play ("no video loaded").
    bool showRewardedVideo(const std::string& id, const std::string& customData);

    // ---- consent
    std::optional<bool> gdprApplies() const;
    // 0 not yet determined, 1 denied, 2 do not track, 3 potential whitelist, 4 consented.
    int consentStatus();
    // Fetches the dialog (ready after latency); a show before that only warns.
    void loadConsentDialog();
    void showConsentDialog();
    // The user's choice, kept in the stored settings; either one closes the dialog.
    void grantConsent();
    void revokeConsent();
    // GDPR treated as applying for the rest of the run, whatever the script says.
    void forceGdprApplicable();

    // ---- engagement: time the user spent in the app's core experience, as the app counts it
    // (a game: its rounds of play). Counted only while the network has a grace to spend it on,
    // up to the grace; kept on the store in whole seconds, every ten and once it is spent.
    void addEngagedTime(double seconds);
    double engagedSeconds();

    // ---- the window's controls
    // The close control of the full-screen advert (a tap on it, the back key): it closes an
    // interstitial now, once its control shows. False when nothing is on screen or it has
    // no close control yet (a rewarded video never has one: it plays to its end).
    bool closeFullScreen();
    Presentation presentation() const;

    // ---- script
    // "" on success, otherwise a message naming the key and value (nothing changes).
    std::string script(const std::string& key, const std::string& value);
    // Each "KEY=VALUE"; good settings apply, the messages of bad ones come back joined by "; ".
    std::string scriptFromArgs(const std::vector<std::string>& settings);
    // TREADSTORM_ADS="key=value,key=value"; "" when it is unset or all good.
    std::string scriptFromEnvironment();
    const AdNetworkScript& settings() const { return script_; }
    // Replaces the whole behaviour at once (a host's starting point, before any key).
    void setSettings(const AdNetworkScript& settings) { script_ = settings; }

    // ---- events: the ad unit id first
    AdEvent<const std::string&> sdkInitialized;
    AdEvent<const std::string&, float> adLoaded;
    AdEvent<const std::string&, const std::string&> adFailed;
    AdEvent<const std::string&> interstitialLoaded;
    AdEvent<const std::string&, const std::string&> interstitialFailed;
    AdEvent<const std::string&> interstitialShown;
    AdEvent<const std::string&> interstitialDismissed;
    AdEvent<const std::string&> rewardedVideoLoaded;
    AdEvent<const std::string&, const std::string&> rewardedVideoFailed;
    AdEvent<const std::string&, const std::string&> rewardedVideoFailedToPlay;
    AdEvent<const std::string&> rewardedVideoShown;
    AdEvent<const std::string&, const std::string&, float> rewardedVideoReceivedReward;
    AdEvent<const std::string&> rewardedVideoClosed;

private:
    struct Pending {
        double due;
        std::uint64_t seq;
        std::function<void()> run;
    };
    struct Banner {
        std::uint64_t view;  // which view a pending load belongs to; a destroy makes a new one
        int position = 0;
        int sizeCode = 0;
        bool loaded = false;
        bool visible = false;
    };
    struct Showing {
        FullScreenKind kind;
        std::string id;
        double startedAt;
        double length;
        std::uint64_t token;  // which advert a pending end belongs to
        double closeAfter;    // seconds from the start to its close control
        int creative;         // which of the network's creatives it shows
    };

    double now() const;
    void later(double seconds, std::function<void()> run);
    // The checks shared by every per-unit operation: false to return at once, with `result`.
    bool admit(const char* op, const std::string& id, AdFormat format, bool& result);
    void note(const std::string& what);
    void warn(const std::string& what);
    void error(const std::string& what);
    template <class... A, class... V> void raise(AdEvent<A...>& event, const char* name, const V&... args);
    void endFullScreen(std::uint64_t token);
    void takeOffScreen();
    double closeControlIn() const;
    // True (with its log line) when a load for this unit is under way or it holds an advert.
    bool ignoredLoad(const char* op, const std::string& id, const std::set<std::string>& loading,
                     const std::map<std::string, bool>& loaded, const char* what);
    // Why an interstitial asked for now gets no fill; "" when it may.
    std::string paced();
    void finish(const Showing& s, bool early);
    void setConsent(int status);

    World& world_;
    AdNetworkScript script_;
    std::vector<Pending> pending_;
    std::vector<std::function<void()>> held_;  // events raised while the world was suspended
    std::uint64_t seq_ = 0;
    bool started_ = false;
    bool initialised_ = false;
    std::map<std::string, unsigned> units_;                // id -> bit per AdFormat
    std::vector<std::pair<std::string, Banner>> banners_;  // in first-request order
    std::uint64_t nextView_ = 1;
    std::map<std::string, bool> interstitialLoaded_;
    std::map<std::string, bool> rewardedLoaded_;
    std::set<std::string> interstitialLoading_;
    std::set<std::string> rewardedLoading_;
    std::optional<double> lastInterstitialClosedAt_;
    std::optional<Showing> showing_;
    std::uint64_t nextToken_ = 1;
    bool gdprForced_ = false;
    bool consentDialogLoaded_ = false;
    bool consentDialogOpen_ = false;
    std::uint64_t consentLoad_ = 0;  // the newest dialog fetch
    bool badConsentWarned_ = false;
    std::optional<double> engaged_;  // read from the store at first use
    int engagedStored_ = -1;         // the whole seconds last written
    int shows_ = 0;                  // full-screen adverts shown, for their creatives
};

}  // namespace ts
