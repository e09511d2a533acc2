// ShowReward: a text notice of the ad outcomes kept in the stored settings: "Sdk Initialized"
// once the SDK has been ready, then one notice per rewarded-video outcome, which it consumes.
// It reads "reward" only in its own per-frame step, so a requester earlier in scene order
// takes its outcome first and the notice shows only what nobody else took.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

class ShowReward : public ts::Component {
    TS_COMPONENT(ShowReward)

    ts::Ref<ts::Text> Result;

private:
    bool sdkinitialize = false;

public:
    void describe(ts::Fields& f) override;
    void start() override;
    void update() override;

    // Runs ten seconds after each reward notice; the notice stays until the next one.
    void ClearText();
};
