// PlayerHits: the tally of the hits the player has landed on anything that takes damage -
// chasing enemies, enemy tanks, structures -, told by what takes them (Ai_Damaged, Tank,
// Warfactory), for the hit mark at the reticle.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

class PlayerHits : public ts::Service {
public:
    explicit PlayerHits(ts::World& world) : world_(world) {}

    // One hit the player landed; `killed` when it destroyed what it hit.
    void noteHit(bool killed);
    struct Tally {
        int hits = 0;  // every hit, killing ones included
        int kills = 0;
        double lastHitTime = -1e9;   // game time of the latest hit
        double lastKillTime = -1e9;  // and of the latest killing hit
    };
    const Tally& tally() const { return tally_; }

private:
    ts::World& world_;
    Tally tally_;
};

// True when `owner` (a damage pack's) is the player's vehicle or character.
bool ownedByPlayer(const ts::GameObject* owner);
