// PlayerHits: the tally of the player's hits.
#include "enemies/PlayerHits.h"

using namespace ts;

void PlayerHits::noteHit(bool killed) {
    // Read once, so a killing hit stamps lastHitTime and lastKillTime with the same value.
    const double now = world_.time().time;
    ++tally_.hits;
    tally_.lastHitTime = now;
    if (!killed) return;
    ++tally_.kills;
    tally_.lastKillTime = now;
}

// A null owner gives false; otherwise the tag alone decides.
bool ownedByPlayer(const GameObject* owner) { return owner && owner->tag == "Player"; }
