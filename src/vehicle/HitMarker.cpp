// HitMarker: the mark's flash and fade after each of the player's hits.
#include "vehicle/HitMarker.h"

#include "enemies/PlayerHits.h"
#include "platform/core/World.h"

#include <algorithm>

using namespace ts;

TS_REGISTER(HitMarker, ts::Component) {}

void HitMarker::describe(Fields& f) {
    f("Marks", Marks);
    f("HitColor", HitColor);
    f("KillColor", KillColor);
    f("HitTime", HitTime);
    f("KillTime", KillTime);
    f("HitSize", HitSize);
    f("KillSize", KillSize);
}

void HitMarker::lateUpdate() {
    World& w = world();
    // Real time: the mark of the hit that ended the battle still fades while it stands still.
    const double now = w.time().realtime;
    const PlayerHits::Tally& tally = w.service<PlayerHits>().tally();
    if (seenHits_ < 0) {
        // Hits landed before this HUD came up are not news.
        seenHits_ = tally.hits;
        seenKills_ = tally.kills;
    }
    if (tally.hits != seenHits_) {
        // A kill in the frame outshines any hit beside it.
        showing_ = tally.kills != seenKills_ ? 2 : 1;
        since_ = now;
        seenHits_ = tally.hits;
        seenKills_ = tally.kills;
    }
    const float life = showing_ == 2 ? KillTime : HitTime;
    const float age = static_cast<float>(now - since_);
    if (showing_ != 0 && age >= life) showing_ = 0;

    const float left = showing_ == 0 || life <= 0 ? 0 : 1 - age / life;
    // A quick swell as it lands, settling to its size.
    const float size = (showing_ == 2 ? KillSize : HitSize) * (1 + 0.35f * std::max(0.f, left - 0.6f) / 0.4f);
    Color c = showing_ == 2 ? KillColor : HitColor;
    c.a *= std::min(1.f, left * 2.5f);
    for (const Ref<UiRect>& ref : Marks) {
        UiRect* mark = ref.get();
        if (!mark) continue;
        GameObject& o = mark->gameObject();
        if (o.activeSelf() != (showing_ != 0)) o.setActive(showing_ != 0);
        if (showing_ == 0) continue;
        mark->sizeDelta = {size, size};
        if (Image* image = o.getComponent<Image>()) image->color = c;
    }
}
