// EffectEmitter: sets off one of the Effects kinds where its object stands when the
// component starts - a wreck's explosion and the fire that burns on it, for example - so that
// templates can carry their effects as data. The kind by name ("MuzzleFlash", "Impact",
// "Explosion", "Strike", "Burst", "Fire"); an unknown name sets off nothing and is logged.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Effects.h"

#include <optional>
#include <string>

namespace ts {

class EffectEmitter : public Component {
    TS_COMPONENT(EffectEmitter)
public:
    std::string Kind = "Explosion";
    float Scale = 1;
    Vec3 Offset{0, 0, 0};  // from the object's position, in world axes

    void describe(Fields& f) override;
    void start() override;

    static std::optional<EffectKind> kindNamed(const std::string& name);
};

}  // namespace ts
