// Image: a sprite (by name, one of Sprites.h) tinted with a colour. A filled image shows only
// the part given by its fill amount, as bars and reload gauges do; the amount always reads
// within 0..1. A scene that names a sprite that does not exist is refused when it loads.
#pragma once

#include "platform/ui/Widget.h"

#include <string>

namespace ts {

class Image : public Widget {
    TS_COMPONENT(Image)
public:
    std::string sprite;
    Color color{1, 1, 1, 1};
    bool filled = false;

    // 0..1; a value outside is clamped, a NaN reads as 0. A value loaded from a scene or
    // set as a field reads clamped as well.
    float fillAmount() const;
    void setFillAmount(float amount);

    void awake() override;
    void describe(Fields& f) override;
    std::optional<FieldProblem> checkFields() const override;

private:
    float fillAmount_ = 1;
};

}  // namespace ts
