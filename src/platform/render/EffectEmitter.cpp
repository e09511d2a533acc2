// EffectEmitter: the effect set off at start.
#include "platform/render/EffectEmitter.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <array>
#include <utility>

namespace ts {

// Looks up the effect named by the component's text field once, when the component starts, and
// asks the world's Effects service to spawn it.
TS_REGISTER(EffectEmitter, Component) {}

void EffectEmitter::describe(Fields& f) {
    f("Kind", Kind);
    f("Scale", Scale);
    f("Offset", Offset);
}

std::optional<EffectKind> EffectEmitter::kindNamed(const std::string& name) {
    static const std::array<std::pair<const char*, EffectKind>, kEffectKindCount> kNames{{
        {"MuzzleFlash", EffectKind::MuzzleFlash},
        {"Impact", EffectKind::Impact},
        {"Explosion", EffectKind::Explosion},
        {"Strike", EffectKind::Strike},
        {"Burst", EffectKind::Burst},
        {"Fire", EffectKind::Fire},
    }};
    // The match is exact, case included: "Fire" is found, "fire" is not.
    for (const auto& [n, k] : kNames)
        if (name == n) return k;
    return std::nullopt;
}

void EffectEmitter::start() {
    std::optional<EffectKind> kind = kindNamed(Kind);
    if (!kind) {
        world().log().write("EffectEmitter: unknown effect kind \"" + Kind + "\" on " + gameObject().path());
        return;
    }
    // Effects gets a position and not the object, so the effect stays put if the object moves
    // afterwards.
    world().service<Effects>().spawn(*kind, transform().position() + Offset, Scale);
}

}  // namespace ts
