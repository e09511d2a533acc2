// EngagementMeter: each frame's game time, reported to the ad network.
#include "ads/EngagementMeter.h"

#include "platform/core/World.h"

TS_REGISTER(EngagementMeter, ts::Component) {}

void EngagementMeter::start() { ads_ = &world().service<ts::AdSdk>(); }

void EngagementMeter::update() { ads_->addEngagedTime(world().time().deltaTime); }
