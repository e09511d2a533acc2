// Warfactory: taking a hit and dying at 0 HP or below.
#include "enemies/Warfactory.h"

#include "enemies/PlayerHits.h"
#include "platform/core/World.h"

using namespace ts;

TS_REGISTER(Warfactory, ts::DamageBase) { ops("ApplyDamage", &Warfactory::ApplyDamage); }

void Warfactory::ApplyDamage(DamagePack damage) {
    if (HP < 0) return;
    LatestHit = damage.Owner;
    HP -= damage.Damage;
    if (ownedByPlayer(damage.Owner.get())) world().service<PlayerHits>().noteHit(HP <= 0);
    // A hit at exactly 0 HP is still accepted and calls the death again; the damage base
    // runs it once per life, so the effect and "OnDead" come once.
    if (HP <= 0) death();
}
