// HitMarker: every hit the player lands shows at once where the player looks - a mark at the
// reticle (or at the first-person crosshair) that flashes and fades: four short strokes in
// `HitColor` for a hit, larger, in `KillColor` and held longer for a kill. It reads the tally
// of the player's hits (PlayerHits) and changes nothing else. The enemy's own flash and health
// bar come from the enemy and DangerHud.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

#include <vector>

class HitMarker : public ts::Component {
    TS_COMPONENT(HitMarker)

    // Each mark: a UiRect centred on a reticle, with an Image; the shown reticle's mark shows.
    std::vector<ts::Ref<ts::UiRect>> Marks;
    ts::Color HitColor{1, 1, 1, 1};
    ts::Color KillColor{1, 0.22f, 0.16f, 1};
    float HitTime = 0.3f;   // seconds a hit's mark takes to fade
    float KillTime = 0.7f;  // and a kill's
    float HitSize = 38;     // canvas units
    float KillSize = 64;

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

    // What the mark shows now (tests): 0 nothing, 1 a hit, 2 a kill; and its age in seconds.
    int showing() const { return showing_; }

private:
    int seenHits_ = -1;
    int seenKills_ = 0;
    int showing_ = 0;
    double since_ = 0;
};
