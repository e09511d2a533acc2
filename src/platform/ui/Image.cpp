// Image fields, the fill clamp and the check of the sprite's name.
#include "platform/ui/Image.h"

#include "platform/ui/Sprites.h"

#include <cmath>

namespace ts {

TS_REGISTER(Image, Widget) {}

namespace {
float clampFill(float v) { return std::isnan(v) ? 0.f : math::clamp01(v); }
}  // namespace

// Clamps on read too, since describe hands out the raw field, which can then change without
// setFillAmount.
float Image::fillAmount() const { return clampFill(fillAmount_); }
void Image::setFillAmount(float amount) { fillAmount_ = clampFill(amount); }

void Image::awake() { fillAmount_ = clampFill(fillAmount_); }

std::optional<FieldProblem> Image::checkFields() const {
    // An empty string from sprites::problem means the name is good.
    if (std::string bad = sprites::problem(sprite); !bad.empty()) return FieldProblem{"sprite", bad};
    return std::nullopt;
}

void Image::describe(Fields& f) {
    f("sprite", sprite);
    f("color", color);
    f("filled", filled);
    f("fillAmount", fillAmount_);
}

}  // namespace ts
