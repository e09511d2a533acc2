// PlayerTargets: the enemies the player shoots at - the chasing enemies and the enemy tanks -
// as they come and go: each enters the roster while it is enabled and leaves when disabled or
// destroyed, so the aim help and the automated players find them without walking the scene.
// Also the tally of the hits the player has landed on anything that takes damage (enemies,
// enemy tanks, structures), for the hit mark at the reticle.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <vector>

class PlayerTargets : public ts::Service {
public:
    explicit PlayerTargets(ts::World& world) : world_(world) {}
    void shutdown() override { targets_.clear(); }

    void add(ts::GameObject& enemy);
    void remove(const ts::GameObject& enemy);
    // The enemies in the roster, in no particular order (an entry may read as empty only
    // within the frame its object went).
    const std::vector<ts::Ref<ts::GameObject>>& targets() const { return targets_; }

    // One hit the player landed; `killed` when it destroyed what it hit.
    void noteHit(bool killed);
    struct Tally {
        int hits = 0;            // every hit, killing ones included
        int kills = 0;
        double lastHitTime = -1e9;   // game time of the latest hit
        double lastKillTime = -1e9;  // and of the latest killing hit
    };
    const Tally& tally() const { return tally_; }

private:
    ts::World& world_;
    std::vector<ts::Ref<ts::GameObject>> targets_;
    Tally tally_;
};

// True when `owner` (a damage pack's) is the player's vehicle or character.
bool ownedByPlayer(const ts::GameObject* owner);
