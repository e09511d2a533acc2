// Slider: a value within [minValue, maxValue], optionally whole numbers. Whatever is set,
// the value reads back clamped to the range (and rounded when whole numbers are asked for);
// changing the range or the rounding re-clamps the value at once.
#pragma once

#include "platform/ui/Widget.h"

namespace ts {

class Slider : public Widget {
    TS_COMPONENT(Slider)
public:
    float value() const;
    void setValue(float v);
    // Where the value lies in the range, 0..1 (0 for an empty range).
    float normalizedValue() const;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);

    void awake() override;
    void describe(Fields& f) override;

private:
    float clamped(float v) const;

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
};

}  // namespace ts
