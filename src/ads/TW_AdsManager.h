// TW_AdsManager: makes the ad manager's operations available to controls in the scenes, each
// passing straight on to AdManager::_Instance. When it starts it forces GDPR to apply and
// requests a banner, an interstitial and a rewarded video.
#pragma once

#include "platform/core/Component.h"

class TW_AdsManager : public ts::Component {
    TS_COMPONENT(TW_AdsManager)

    void start() override;

    void RequestBanner();
    void DestroyBanner();
    void ShowBanner();
    void HideBanner();
    void RequestNative();
    void DestroyNative();
    void ShowNative();
    void HideNative();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestRewarded();
    void ShowRewardedVideo();
    void LoadConsent();
    void RevokeConsent();
    // Asks the SDK to treat GDPR as applying.
    void ForceGDPR();
};
