// AdManager: the one long-lived component through which the game shows adverts. This is the
// battle's entry points only (interstitial, rewarded video), logging what they would show;
// the full manager over the ad SDK replaces it.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <vector>

class AdManager : public ts::Component {
    TS_COMPONENT(AdManager)

    std::vector<std::string> _interstitialAdUnits{" "};
    std::vector<std::string> _rewardedVideoAdUnits{" "};

    static ts::Ref<AdManager> _Instance;

    void describe(ts::Fields& f) override {
        f("_interstitialAdUnits", _interstitialAdUnits);
        f("_rewardedVideoAdUnits", _rewardedVideoAdUnits);
    }
    void awake() override;

    void ShowInterstitial();
    void showRewardedVideo();
};
