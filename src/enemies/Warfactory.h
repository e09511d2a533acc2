// Warfactory: a destructible structure on the weapon kit's damage base. Hits lower its HP
// and remember who dealt the latest one; at 0 or below it dies the damage base's way
// (effect, removal, "OnDead"), once per life.
#pragma once

#include "platform/kits/DamageBase.h"

class Warfactory : public ts::DamageBase {
    TS_COMPONENT(Warfactory)

    ts::Ref<ts::GameObject> LatestHit;  // owner of the latest accepted hit

    void describe(ts::Fields& f) override {
        DamageBase::describe(f);
        f("LatestHit", LatestHit);
    }

    // The weapon kit's hit message.
    void ApplyDamage(ts::DamagePack damage);
};
