// AdManager: the one long-lived component through which the game uses the ad SDK. It owns the
// ad unit ids per format and platform, starts the SDK and connects its events, the consent
// operations, the banner, native, interstitial and rewarded-video placements with the ad break
// before an interstitial, the retries, and the hand-over of a video's outcome under "reward".
// The position and size enumerations beside it carry the SDK's own codes.
#pragma once

#include "platform/core/Component.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Where a banner or native strip sits; the numbers are the SDK's position codes.
enum class BannerPosition : int {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6,
};

// Native placements are banner-format units: they take the same codes.
using NativePosition = BannerPosition;

// Largest size a banner or native strip may take; the numbers are the SDK's size codes.
enum class BannerSize : int {
    Width300Height50 = 0,
    Width300Height250 = 1,
    Width320Height50 = 2,
    Width336Height280 = 3,
    Width468Height60 = 4,
    Width728Height90 = 5,
    Width970Height90 = 6,
    Width970Height250 = 7,
    ScreenWidthHeight50 = 8,
    ScreenWidthHeight90 = 9,
    ScreenWidthHeight250 = 10,
    ScreenWidthHeight280 = 11,
};

using NativeSize = BannerSize;

namespace ts {
class AdSdk;
}

class AdManager : public ts::Component {
    TS_COMPONENT(AdManager)

    // Our built-in ad unit ids, one per format and platform.
    static constexpr const char* kBannerIOS = "157cec9f1bfdc0f98a4582d362356581";
    static constexpr const char* kNativeIOS = "9c418224a3464dd51eb90720f4311511";
    static constexpr const char* kInterstitialIOS = "adb4b2f7ac97879ab8a4a038a78614de";
    static constexpr const char* kRewardedVideoIOS = "fe0917e7085cb3306040619835086fb0";
    static constexpr const char* kBannerAndroid = "3097660cd0c2d59164638c798fc316cf";
    static constexpr const char* kNativeAndroid = "27683ee91db9965a9664a37589d7a047";
    static constexpr const char* kInterstitialAndroid = "694c25b8464c717e554642618fd85811";
    static constexpr const char* kRewardedVideoAndroid = "2b31d31605635b4860e0762aec55e884";

    // The shared instance: the first manager to wake.
    static ts::Ref<AdManager> _Instance;

    bool TestAds = false;
    bool AutoLoadBannerOnStart = false;
    bool AutoLoadNativeOnStart = false;
    BannerPosition mopubBannerPosition = BannerPosition::TopCenter;
    BannerSize mopubBannerSize = BannerSize::Width336Height280;

private:
    int position = 0;
    int size = 0;

public:
    NativePosition mopubNativePosition = NativePosition::TopCenter;
    NativeSize mopubNativeSize = NativeSize::Width336Height280;

private:
    int nativeposition = 0;
    int nativesize = 0;

public:
    std::vector<std::string> _bannerAdUnitsIOS{kBannerIOS};
    std::vector<std::string> _nativeAdUnitsIOS{kNativeIOS};
    std::vector<std::string> _interstitialAdUnitsIOS{kInterstitialIOS};
    std::vector<std::string> _rewardedVideoAdUnitsIOS{kRewardedVideoIOS};
    std::vector<std::string> _bannerAdUnitsAndroid{kBannerAndroid};
    std::vector<std::string> _nativeAdUnitsAndroid{kNativeAndroid};
    std::vector<std::string> _interstitialAdUnitsAndroid{kInterstitialAndroid};
    std::vector<std::string> _rewardedVideoAdUnitsAndroid{kRewardedVideoAndroid};
    // The active set: what every request and show walks. Start-up fills element 0.
    std::vector<std::string> _bannerAdUnits{" "};
    std::vector<std::string> _nativeAdUnits{" "};
    std::vector<std::string> _interstitialAdUnits{" "};
    std::vector<std::string> _rewardedVideoAdUnits{" "};
    float IntestetailAdbreakDelay = 0;
    bool intestetialloaded = false;

private:
    bool ShowIntestetial = false;
    float timecounter = 0;
    bool isshownative = false;
    // What the current show has put under "reward" (0 nothing yet, 1 granted, 2 failed to
    // play). A video that plays reports both "shown" and "received reward"; a second 1 would
    // be left over after the requester took the first, and pay the next request unwatched.
    int storedoutcome = 0;

public:
    void describe(ts::Fields& f) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

    // True when the list is absent or has no elements.
    static bool IsAdUnitArrayNullOrEmpty(const std::vector<std::string>* adUnitArray);

    // ---- consent
    void LoadConsent();
    void ShowConsent();
    void GrantConsent();
    void RevokeConsent();

    // ---- placements
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void RequestNative();
    void ShowNative();
    void HideNative();
    void DestroyNative();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestRewarded();
    void showRewardedVideo();

    // Whether the latest operation called from outside was cut short by the SDK refusing a
    // call (it had not finished starting). Callers that chain operations stop there too.
    bool stoppedBySdk() const { return stoppedBySdk_; }

private:
    void MakeSingleton();
    void value1();
    void value2();
    // What value1 (iOS) and value2 (Android) do with their platform's lists, in the order
    // banner, native, interstitial, rewarded video: with TestAds their element 0 becomes our
    // built-in id; then each active list's element 0 takes the platform's.
    void applyPlatform(const std::array<std::vector<std::string>*, 4>& units,
                       const std::array<const char*, 4>& builtIn);
    void ShowIntestetialafterdelay();

    // ---- SDK events
    void OnSdkInitializedEvent(const std::string& adUnitId);
    void OnAdLoadedEvent(const std::string& adUnitId, float height);
    void OnAdFailedEvent(const std::string& adUnitId, const std::string& error);
    void OnInterstitialLoadedEvent(const std::string& adUnitId);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const std::string& error);
    void RewardedVideoCompleted(const std::string& adUnitId);
    void OnRewardedVideoReceivedRewardEvent(const std::string& adUnitId, const std::string& label, float amount);
    void OnRewardedVideoFailedEvent(const std::string& adUnitId, const std::string& error);
    void OnRewardedVideoFailedToPlayEvent(const std::string& adUnitId, const std::string& error);
    void OnRewardedVideoClosedEvent(const std::string& adUnitId);

    // At most one outcome per show (see storedoutcome).
    void storeOutcome(int outcome);
    // Records an SDK call's answer; false means the operation stops here.
    bool sdkAccepted(bool ok);
    ts::AdSdk& sdk();
    // How a walk over a placement's ad units ended.
    enum class Walk { NoUnits, Stopped, Done };
    // One operation over every unit of a placement: an empty list logs `noUnits` (unless
    // null); otherwise each id logs "`verb` with AdUnit: ID" and goes to `call`, until the SDK
    // stops the operation.
    template <class Call>
    Walk walkUnits(const std::vector<std::string>& ids, const char* noUnits, const char* verb, Call call);

    bool stoppedBySdk_ = false;
    ts::AdSdk* connectedTo_ = nullptr;  // the SDK whose events the handlers below are on
    std::vector<std::function<void()>> disconnect_;
};
