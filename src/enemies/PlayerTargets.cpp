// PlayerTargets: the roster of enemies and the tally of the player's hits.
#include "enemies/PlayerTargets.h"

#include <algorithm>

using namespace ts;

void PlayerTargets::add(GameObject& enemy) {
    const bool listed = std::any_of(targets_.begin(), targets_.end(), [&](const Ref<GameObject>& r) { return r.get() == &enemy; });
    if (!listed) targets_.emplace_back(&enemy);
}

void PlayerTargets::remove(const GameObject& enemy) {
    std::erase_if(targets_, [&](const Ref<GameObject>& r) { return r.empty() || r.get() == &enemy; });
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
