// Image fields and the fill clamp.
#include "platform/ui/Image.h"

#include <cmath>

namespace ts {

TS_REGISTER(Image, Widget) {}

namespace {
float clampFill(float v) { return std::isnan(v) ? 0.f : math::clamp01(v); }
}  // namespace

float Image::fillAmount() const { return clampFill(fillAmount_); }
void Image::setFillAmount(float amount) { fillAmount_ = clampFill(amount); }

void Image::awake() { fillAmount_ = clampFill(fillAmount_); }

void Image::describe(Fields& f) {
    f("sprite", sprite);
    f("color", color);
    f("filled", filled);
    f("fillAmount", fillAmount_);
}

}  // namespace ts
