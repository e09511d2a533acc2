// AdManager: waking as the single instance, start-up with the Android set, the SDK-ready steps,
// consent, the placement operations with their log lines, the ad break counted in real time,
// and the SDK event handlers with their retries. An SDK call that is refused (the SDK has not
// finished starting) ends the operation that made it.
#include "ads/AdManager.h"

#include "common/StoredKeys.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/core/World.h"

using ts::AdFormat;
using ts::AdSdk;

ts::Ref<AdManager> AdManager::_Instance;

TS_STATIC_RESET(AdManager) { AdManager::_Instance = nullptr; }

TS_REGISTER(AdManager, ts::Component) {
    ops("LoadConsent", &AdManager::LoadConsent);
    ops("ShowConsent", &AdManager::ShowConsent);
    ops("GrantConsent", &AdManager::GrantConsent);
    ops("RevokeConsent", &AdManager::RevokeConsent);
    ops("RequestBanner", &AdManager::RequestBanner);
    ops("ShowBanner", &AdManager::ShowBanner);
    ops("HideBanner", &AdManager::HideBanner);
    ops("DestroyBanner", &AdManager::DestroyBanner);
    ops("RequestNative", &AdManager::RequestNative);
    ops("ShowNative", &AdManager::ShowNative);
    ops("HideNative", &AdManager::HideNative);
    ops("DestroyNative", &AdManager::DestroyNative);
    ops("RequestInterstitial", &AdManager::RequestInterstitial);
    ops("ShowInterstitial", &AdManager::ShowInterstitial);
    ops("RequestRewarded", &AdManager::RequestRewarded);
    ops("showRewardedVideo", &AdManager::showRewardedVideo);
}

namespace {

// Rewarded-video targeting, as the SDK expects it.
constexpr const char* kRewardedKeywords = "rewarded, video, mopub";
constexpr double kLatitude = 37.7833;
constexpr double kLongitude = 122.4167;
constexpr const char* kCustomerId = "qctzbhzf284";

}  // namespace

void AdManager::describe(ts::Fields& f) {
    f("TestAds", TestAds);
    f("AutoLoadBannerOnStart", AutoLoadBannerOnStart);
    f("AutoLoadNativeOnStart", AutoLoadNativeOnStart);
    f("mopubBannerPosition", mopubBannerPosition);
    f("mopubBannerSize", mopubBannerSize);
    f.state("position", position);
    f.state("size", size);
    f("mopubNativePosition", mopubNativePosition);
    f("mopubNativeSize", mopubNativeSize);
    f.state("nativeposition", nativeposition);
    f.state("nativesize", nativesize);
    f("_bannerAdUnitsIOS", _bannerAdUnitsIOS);
    f("_nativeAdUnitsIOS", _nativeAdUnitsIOS);
    f("_interstitialAdUnitsIOS", _interstitialAdUnitsIOS);
    f("_rewardedVideoAdUnitsIOS", _rewardedVideoAdUnitsIOS);
    f("_bannerAdUnitsAndroid", _bannerAdUnitsAndroid);
    f("_nativeAdUnitsAndroid", _nativeAdUnitsAndroid);
    f("_interstitialAdUnitsAndroid", _interstitialAdUnitsAndroid);
    f("_rewardedVideoAdUnitsAndroid", _rewardedVideoAdUnitsAndroid);
    f("_bannerAdUnits", _bannerAdUnits);
    f("_nativeAdUnits", _nativeAdUnits);
    f("_interstitialAdUnits", _interstitialAdUnits);
    f("_rewardedVideoAdUnits", _rewardedVideoAdUnits);
    f("IntestetailAdbreakDelay", IntestetailAdbreakDelay);
    f("intestetialloaded", intestetialloaded);
    f.state("ShowIntestetial", ShowIntestetial);
    f.state("timecounter", timecounter);
    f.state("isshownative", isshownative);
    f.state("storedoutcome", storedoutcome);
}

bool AdManager::IsAdUnitArrayNullOrEmpty(const std::vector<std::string>* adUnitArray) {
    return adUnitArray == nullptr || adUnitArray->empty();
}

// ---- life cycle

void AdManager::awake() { MakeSingleton(); }

void AdManager::MakeSingleton() {
    if (_Instance && _Instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    _Instance = this;
    world().surviveLoads(&gameObject());
}

void AdManager::onEnable() {
    // A duplicate is on its way out: it must not hear the SDK.
    if (gameObject().destroyed()) return;
    AdSdk& sdk = world().service<AdSdk>();
    connectedTo_ = &sdk;
    auto connect = [this](auto& event, auto handler) {
        int handle = event.add(handler, this);
        disconnect_.push_back([&event, handle] { event.remove(handle); });
    };
    connect(sdk.sdkInitialized, [this](const std::string& id) { OnSdkInitializedEvent(id); });
    connect(sdk.adLoaded, [this](const std::string& id, float h) { OnAdLoadedEvent(id, h); });
    connect(sdk.adFailed, [this](const std::string& id, const std::string& e) { OnAdFailedEvent(id, e); });
    connect(sdk.rewardedVideoShown, [this](const std::string& id) { RewardedVideoCompleted(id); });
    connect(sdk.rewardedVideoReceivedReward, [this](const std::string& id, const std::string& label, float amount) {
        OnRewardedVideoReceivedRewardEvent(id, label, amount);
    });
    connect(sdk.interstitialLoaded, [this](const std::string& id) { OnInterstitialLoadedEvent(id); });
    connect(sdk.interstitialFailed,
            [this](const std::string& id, const std::string& e) { OnInterstitialFailedEvent(id, e); });
    connect(sdk.rewardedVideoFailed,
            [this](const std::string& id, const std::string& e) { OnRewardedVideoFailedEvent(id, e); });
    connect(sdk.rewardedVideoFailedToPlay,
            [this](const std::string& id, const std::string& e) { OnRewardedVideoFailedToPlayEvent(id, e); });
    connect(sdk.rewardedVideoClosed, [this](const std::string& id) { OnRewardedVideoClosedEvent(id); });
}

void AdManager::onDisable() {
    // At shutdown the SDK may already be gone; its events went with it.
    if (connectedTo_ && world().findService<AdSdk>() == connectedTo_)
        for (auto& d : disconnect_) d();
    disconnect_.clear();
    connectedTo_ = nullptr;
}

void AdManager::start() {
    value2();
    world().service<AdSdk>().start(ts::at(_bannerAdUnits, 0));
}

void AdManager::value2() {
    applyPlatform(
        {&_bannerAdUnitsAndroid, &_nativeAdUnitsAndroid, &_interstitialAdUnitsAndroid, &_rewardedVideoAdUnitsAndroid},
        {kBannerAndroid, kNativeAndroid, kInterstitialAndroid, kRewardedVideoAndroid});
}

// Kept for an iOS build; start-up applies the Android set.
void AdManager::value1() {
    applyPlatform({&_bannerAdUnitsIOS, &_nativeAdUnitsIOS, &_interstitialAdUnitsIOS, &_rewardedVideoAdUnitsIOS},
                  {kBannerIOS, kNativeIOS, kInterstitialIOS, kRewardedVideoIOS});
}

void AdManager::applyPlatform(const std::array<std::vector<std::string>*, 4>& units,
                              const std::array<const char*, 4>& builtIn) {
    const std::array<std::vector<std::string>*, 4> active{&_bannerAdUnits, &_nativeAdUnits, &_interstitialAdUnits,
                                                          &_rewardedVideoAdUnits};
    // Every built-in id first, then every copy: a platform list without element 0 stops both
    // steps where they are.
    if (TestAds)
        for (std::size_t i = 0; i < units.size(); ++i) ts::at(*units[i], 0) = builtIn[i];
    for (std::size_t i = 0; i < units.size(); ++i) ts::at(*active[i], 0) = ts::at(*units[i], 0);
}

// The ad break runs on real time, so it also ends while the game stands still.
void AdManager::update() {
    if (!ShowIntestetial) return;
    timecounter += world().time().unscaledDeltaTime;
    if (timecounter >= IntestetailAdbreakDelay) {
        ShowIntestetial = false;
        timecounter = 0;
        ShowIntestetialafterdelay();
    }
}

bool AdManager::sdkAccepted(bool ok) {
    if (!ok) stoppedBySdk_ = true;
    return ok;
}

// ---- SDK ready

void AdManager::OnSdkInitializedEvent(const std::string& /*adUnitId*/) {
    world().store().setInt(keys::MopubInitialized, 1);
    AdSdk& sdk = world().service<AdSdk>();
    if (!sdk.registerUnits(_bannerAdUnits, AdFormat::Banner)) return;
    if (!sdk.registerUnits(_nativeAdUnits, AdFormat::Banner)) return;
    if (!sdk.registerUnits(_interstitialAdUnits, AdFormat::Interstitial)) return;
    if (!sdk.registerUnits(_rewardedVideoAdUnits, AdFormat::RewardedVideo)) return;
    position = static_cast<int>(mopubBannerPosition);
    size = static_cast<int>(mopubBannerSize);
    nativeposition = static_cast<int>(mopubNativePosition);
    nativesize = static_cast<int>(mopubNativeSize);
    if (AutoLoadBannerOnStart) invoke("RequestBanner", 3);
    if (AutoLoadNativeOnStart) invoke("RequestNative", 3);
    invoke("RequestInterstitial", 3);
    invoke("RequestRewarded", 3);
}

// ---- consent

void AdManager::LoadConsent() {
    AdSdk& sdk = world().service<AdSdk>();
    if (sdk.gdprApplies().value_or(false)) sdk.loadConsentDialog();
}

void AdManager::ShowConsent() {
    AdSdk& sdk = world().service<AdSdk>();
    if (!sdk.gdprApplies().value_or(false)) return;
    int status = sdk.consentStatus();
    if (status == 0 || status == 1) sdk.showConsentDialog();
}

void AdManager::GrantConsent() { world().service<AdSdk>().grantConsent(); }

void AdManager::RevokeConsent() { world().service<AdSdk>().revokeConsent(); }

AdSdk& AdManager::sdk() { return world().service<AdSdk>(); }

template <class Call>
AdManager::Walk AdManager::walkUnits(const std::vector<std::string>& ids, const char* noUnits, const char* verb,
                                     Call call) {
    stoppedBySdk_ = false;
    if (IsAdUnitArrayNullOrEmpty(&ids)) {
        if (noUnits) world().log().write(noUnits);
        return Walk::NoUnits;
    }
    for (const std::string& id : ids) {
        world().log().write(std::string(verb) + " with AdUnit: " + id);
        if (!sdkAccepted(call(id))) return Walk::Stopped;
    }
    return Walk::Done;
}

// ---- banners

namespace {
constexpr const char* kNoBanners = "No banner AdUnits available";
}  // namespace

void AdManager::RequestBanner() {
    walkUnits(_bannerAdUnits, kNoBanners, "requesting banner",
              [&](const std::string& id) { return sdk().requestBanner(id, position, size, "", ""); });
}

void AdManager::ShowBanner() {
    if (walkUnits(_bannerAdUnits, kNoBanners, "showing banner",
                  [&](const std::string& id) { return sdk().showBanner(id, true); }) == Walk::Stopped)
        return;
    RequestBanner();
}

void AdManager::HideBanner() {
    walkUnits(_bannerAdUnits, kNoBanners, "hiding banner",
              [&](const std::string& id) { return sdk().showBanner(id, false); });
}

void AdManager::DestroyBanner() {
    walkUnits(_bannerAdUnits, kNoBanners, "destroying banner",
              [&](const std::string& id) { return sdk().destroyBanner(id); });
}

// ---- natives: a second banner slot with its own units, position and size. Apart from the
// request, their log lines use the banner wording.

void AdManager::RequestNative() {
    walkUnits(_nativeAdUnits, "No native AdUnits available", "requesting native",
              [&](const std::string& id) { return sdk().requestBanner(id, nativeposition, nativesize, "", ""); });
}

void AdManager::ShowNative() {
    Walk w = walkUnits(_nativeAdUnits, kNoBanners, "showing banner",
                       [&](const std::string& id) { return sdk().showBanner(id, true); });
    if (w == Walk::Stopped) return;
    if (w == Walk::Done) isshownative = true;
    RequestNative();
}

void AdManager::HideNative() {
    if (walkUnits(_nativeAdUnits, kNoBanners, "hiding banner",
                  [&](const std::string& id) { return sdk().showBanner(id, false); }) == Walk::Done)
        isshownative = false;
}

void AdManager::DestroyNative() {
    if (walkUnits(_nativeAdUnits, kNoBanners, "destroying banner",
                  [&](const std::string& id) { return sdk().destroyBanner(id); }) == Walk::Done)
        isshownative = false;
}

// ---- interstitials

void AdManager::RequestInterstitial() {
    walkUnits(_interstitialAdUnits, "No Interstitial AdUnits available", "requesting interstitial",
              [&](const std::string& id) { return sdk().requestInterstitial(id, "", ""); });
}

// Starts the ad break: the overlay goes up now, the advert follows once the break is over.
// Only the first id visited while an interstitial is loaded starts it.
void AdManager::ShowInterstitial() {
    stoppedBySdk_ = false;
    if (IsAdUnitArrayNullOrEmpty(&_interstitialAdUnits)) {
        world().log().write("No Interstitial AdUnits available");
        RequestInterstitial();
        return;
    }
    for (const std::string& id : _interstitialAdUnits) {
        world().log().write("showing interstitial with AdUnit: " + id);
        if (intestetialloaded) {
            intestetialloaded = false;
            gameObject().child(1).setActive(true);
            ShowIntestetial = true;
        }
    }
}

void AdManager::ShowIntestetialafterdelay() {
    gameObject().child(1).setActive(false);
    if (!IsAdUnitArrayNullOrEmpty(&_interstitialAdUnits)) {
        AdSdk& sdk = world().service<AdSdk>();
        for (const std::string& id : _interstitialAdUnits)
            if (!sdkAccepted(sdk.showInterstitial(id))) return;
    }
    RequestInterstitial();
}

// ---- rewarded videos

void AdManager::RequestRewarded() {
    walkUnits(_rewardedVideoAdUnits, nullptr, "requesting rewarded video", [&](const std::string& id) {
        return sdk().requestRewardedVideo(id, {}, kRewardedKeywords, "", kLatitude, kLongitude, kCustomerId);
    });
}

void AdManager::showRewardedVideo() {
    // A new show: its outcome is still to come.
    if (!IsAdUnitArrayNullOrEmpty(&_rewardedVideoAdUnits)) storedoutcome = 0;
    if (walkUnits(_rewardedVideoAdUnits, nullptr, "showing rewarded video",
                  [&](const std::string& id) { return sdk().showRewardedVideo(id, ""); }) == Walk::Stopped)
        return;
    RequestRewarded();
}

// A show that walks several ids can fail on one and play on another. A grant then replaces
// the failure, but only while nobody has taken the failure yet.
void AdManager::storeOutcome(int outcome) {
    ts::SettingsStore& store = world().store();
    if (storedoutcome == 1) return;
    if (storedoutcome == 2 && (outcome == 2 || storedValue(store, keys::reward) != 2)) return;
    storedoutcome = outcome;
    store.setInt(keys::reward, outcome);
}

// ---- SDK events

void AdManager::OnAdLoadedEvent(const std::string& adUnitId, float /*height*/) {
    // A native strip that loads while none is wanted is put away again.
    if (!isshownative && adUnitId == ts::at(_nativeAdUnits, 0)) invoke("HideNative", 0);
}

void AdManager::OnAdFailedEvent(const std::string& adUnitId, const std::string& /*error*/) {
    if (adUnitId == ts::at(_bannerAdUnits, 0)) invoke("RequestBanner", 20);
    if (adUnitId == ts::at(_nativeAdUnits, 0)) invoke("RequestNative", 20);
}

void AdManager::OnInterstitialLoadedEvent(const std::string& /*adUnitId*/) { intestetialloaded = true; }

void AdManager::OnInterstitialFailedEvent(const std::string& /*adUnitId*/, const std::string& /*error*/) {
    intestetialloaded = false;
    invoke("RequestInterstitial", 10);
}

// The reward is granted as soon as the video starts showing.
void AdManager::RewardedVideoCompleted(const std::string& /*adUnitId*/) {
    storeOutcome(1);
    RequestRewarded();
}

void AdManager::OnRewardedVideoReceivedRewardEvent(const std::string& /*adUnitId*/, const std::string& /*label*/,
                                                   float /*amount*/) {
    storeOutcome(1);
    RequestRewarded();
}

void AdManager::OnRewardedVideoFailedEvent(const std::string& /*adUnitId*/, const std::string& /*error*/) {
    invoke("RequestRewarded", 20);
}

void AdManager::OnRewardedVideoFailedToPlayEvent(const std::string& /*adUnitId*/, const std::string& /*error*/) {
    storeOutcome(2);
    invoke("RequestRewarded", 20);
}

void AdManager::OnRewardedVideoClosedEvent(const std::string& /*adUnitId*/) {}
