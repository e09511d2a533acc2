// AdManager entry points used by the battle and the menu.
#include "ads/AdManager.h"

#include "platform/core/World.h"

ts::Ref<AdManager> AdManager::_Instance;

TS_STATIC_RESET(AdManager) { AdManager::_Instance = nullptr; }

TS_REGISTER(AdManager, ts::Component) {
    ops("ShowInterstitial", &AdManager::ShowInterstitial);
    ops("showRewardedVideo", &AdManager::showRewardedVideo);
}

void AdManager::awake() {
    if (_Instance && _Instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    _Instance = this;
    world().surviveLoads(&gameObject());
}

void AdManager::ShowInterstitial() {
    for (const auto& id : _interstitialAdUnits) world().log().write("showing interstitial with AdUnit: " + id);
}

void AdManager::showRewardedVideo() {
    for (const auto& id : _rewardedVideoAdUnits) world().log().write("showing rewarded video with AdUnit: " + id);
}
