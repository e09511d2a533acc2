// Slider fields and the clamp every read and write goes through. Scene loading writes the
// fields directly, so the value is also clamped on read and once the slider wakes.
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace ts {

TS_REGISTER(Slider, Widget) {}

float Slider::clamped(float v) const {
    // A range given upside down is read the right way round.
    float lo = std::min(minValue_, maxValue_);
    float hi = std::max(minValue_, maxValue_);
    if (std::isnan(v)) v = lo;
    // Round first, so a range without a whole number in it still holds the value.
    if (wholeNumbers_) v = std::nearbyint(v);
    return v < lo ? lo : (v > hi ? hi : v);
}

float Slider::value() const { return clamped(value_); }
void Slider::setValue(float v) { value_ = clamped(v); }

float Slider::normalizedValue() const {
    float span = maxValue_ - minValue_;
    if (span == 0 || !std::isfinite(span)) return 0;
    return math::clamp01((value() - minValue_) / span);
}

// A NaN bound would make every read NaN; it is refused and the old bound kept.
void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    minValue_ = v;
    value_ = clamped(value_);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    maxValue_ = v;
    value_ = clamped(value_);
}

void Slider::setWholeNumbers(bool on) {
    wholeNumbers_ = on;
    value_ = clamped(value_);
}

void Slider::awake() { value_ = clamped(value_); }

void Slider::describe(Fields& f) {
    f("minValue", minValue_);
    f("maxValue", maxValue_);
    f("wholeNumbers", wholeNumbers_);
    f("value", value_);
}

}  // namespace ts
