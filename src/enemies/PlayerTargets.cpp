// PlayerTargets: the roster of enemies and the tally of the player's hits.
#include "enemies/PlayerTargets.h"

#include <algorithm>

using namespace ts;

// Each target enters once per enable and leaves once per disable, so the roster needs no look
// for doubles; leaving swaps the last entry into the gap (order does not matter to readers).
void PlayerTargets::add(GameObject& enemy) { targets_.emplace_back(&enemy); }

void PlayerTargets::remove(const GameObject& enemy) {
    for (std::size_t i = targets_.size(); i-- > 0;) {
        if (targets_[i].get() != &enemy && !targets_[i].empty()) continue;
        targets_[i] = targets_.back();
        targets_.pop_back();
    }
}

void PlayerTargets::noteHit(bool killed) {
    const double now = world_.time().time;
    ++tally_.hits;
    tally_.lastHitTime = now;
    if (!killed) return;
    ++tally_.kills;
    tally_.lastKillTime = now;
}

bool ownedByPlayer(const GameObject* owner) { return owner && owner->tag == "Player"; }
