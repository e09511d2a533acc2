// EngagementMeter: tells the ad network how long the player has played - the game time of
// the scene it sits in, the battle's, which stands still while the battle waits for its
// start, is paused or is over - as the user's engaged time. The network spends it on a new
// player's grace before the first interstitial; the game's words stay here, the network only
// hears seconds.
#pragma once

#include "platform/adsdk/AdSdk.h"
#include "platform/core/Component.h"

class EngagementMeter : public ts::Component {
    TS_COMPONENT(EngagementMeter)

    void start() override;
    void update() override;

private:
    ts::AdSdk* ads_ = nullptr;  // the network lives as long as the world
};
