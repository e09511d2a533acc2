// TW_AdsManager: the forwarding operations and the start-up requests. A request the SDK
// refuses (it has not finished starting) ends the start-up there.
#include "ads/TW_AdsManager.h"

#include "ads/AdManager.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/core/World.h"

// Passes scene controls' calls on to the shared AdManager, and at start puts the first ad requests
// through the same methods. Only ForceGDPR goes to the SDK service directly. The class keeps no
// state of its own: whether a request was refused is read back from the manager. The manager must
// have set its _Instance before the first call arrives.
TS_REGISTER(TW_AdsManager, ts::Component) {
    ops("RequestBanner", &TW_AdsManager::RequestBanner);
    ops("DestroyBanner", &TW_AdsManager::DestroyBanner);
    ops("ShowBanner", &TW_AdsManager::ShowBanner);
    ops("HideBanner", &TW_AdsManager::HideBanner);
    ops("RequestNative", &TW_AdsManager::RequestNative);
    ops("DestroyNative", &TW_AdsManager::DestroyNative);
    ops("ShowNative", &TW_AdsManager::ShowNative);
    ops("HideNative", &TW_AdsManager::HideNative);
    ops("RequestInterstitial", &TW_AdsManager::RequestInterstitial);
    ops("ShowInterstitial", &TW_AdsManager::ShowInterstitial);
    ops("RequestRewarded", &TW_AdsManager::RequestRewarded);
    ops("ShowRewardedVideo", &TW_AdsManager::ShowRewardedVideo);
    ops("LoadConsent", &TW_AdsManager::LoadConsent);
    ops("RevokeConsent", &TW_AdsManager::RevokeConsent);
    ops("ForceGDPR", &TW_AdsManager::ForceGDPR);
}

void TW_AdsManager::start() {
    // Comes before the requests, so the SDK is told that GDPR applies before an ad is asked for.
    ForceGDPR();
    RequestBanner();
    // stoppedBySdk reports on the latest operation only, so it has to be read before the next
    // request replaces the answer. A refused banner means neither the interstitial nor the
    // rewarded video is requested, and start does not try again.
    if (AdManager::_Instance->stoppedBySdk()) return;
    RequestInterstitial();
    if (AdManager::_Instance->stoppedBySdk()) return;
    // Last in the chain, so its answer needs no check.
    RequestRewarded();
}

void TW_AdsManager::RequestBanner() { AdManager::_Instance->RequestBanner(); }
void TW_AdsManager::DestroyBanner() { AdManager::_Instance->DestroyBanner(); }
void TW_AdsManager::ShowBanner() { AdManager::_Instance->ShowBanner(); }
void TW_AdsManager::HideBanner() { AdManager::_Instance->HideBanner(); }
void TW_AdsManager::RequestNative() { AdManager::_Instance->RequestNative(); }
void TW_AdsManager::DestroyNative() { AdManager::_Instance->DestroyNative(); }
void TW_AdsManager::ShowNative() { AdManager::_Instance->ShowNative(); }
void TW_AdsManager::HideNative() { AdManager::_Instance->HideNative(); }
void TW_AdsManager::RequestInterstitial() { AdManager::_Instance->RequestInterstitial(); }
void TW_AdsManager::ShowInterstitial() { AdManager::_Instance->ShowInterstitial(); }
void TW_AdsManager::RequestRewarded() { AdManager::_Instance->RequestRewarded(); }
void TW_AdsManager::ShowRewardedVideo() { AdManager::_Instance->showRewardedVideo(); }
void TW_AdsManager::LoadConsent() { AdManager::_Instance->LoadConsent(); }
void TW_AdsManager::RevokeConsent() { AdManager::_Instance->RevokeConsent(); }

void TW_AdsManager::ForceGDPR() { world().service<ts::AdSdk>().forceGdprApplicable(); }
