// Sliders and images: values read back clamped to their range, whether set through the
// setters, changed by a new range, or written into the fields as a scene load does.
#include "UiFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace ts::test {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Writes a field the way the scene loader and the scenario runner do: straight into it.
template <class T> void writeField(Component& c, const char* name, T value) {
    T* field = typedField<T>(c, name);
    ASSERT_NE(field, nullptr) << name;
    *field = value;
}

template <class T> T readField(Component& c, const char* name) {
    T* field = typedField<T>(c, name);
    EXPECT_NE(field, nullptr) << name;
    return field ? *field : T{};
}

TEST(Slider, ValueReadsBackClampedToItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.4f, 0.4f},
        {0, 1, false, 1.5f, 1},
        {0, 1, false, -0.2f, 0},
        {0, 1, false, 0.09f, 0.09f},
        {0, 100, false, 250, 100},
        {-5, 5, false, -7, -5},
        {0, 10, true, 2.4f, 2},
        {0, 10, true, 2.6f, 3},
        {0, 10, true, 2.5f, 2},  // halves go to the even neighbour
        {0, 10, true, 3.5f, 4},
        {0, 10, true, 12.7f, 10},
        {0.2f, 0.8f, true, 0.5f, 0.2f},  // no whole number in range: the range wins
        {5, 1, false, 7, 5},             // a range given upside down
        {5, 1, false, 0, 1},
        {0, 1, false, kNaN, 0},  // NaN falls to the bottom of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] whole " << c.whole << ", set " << c.set);
        TestWorld w;
        auto* s = w.add<Slider>("Bar");
        s->setMinValue(c.min);
        s->setMaxValue(c.max);
        s->setWholeNumbers(c.whole);
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.expected);
    }
}

TEST(Slider, RangeAndRoundingChangesReclampTheValue) {
    TestWorld w;
    auto* s = w.add<Slider>("Bar");
    s->setValue(0.8f);
    s->setMaxValue(0.5f);
    EXPECT_EQ(s->value(), 0.5f);
    s->setMaxValue(1);
    EXPECT_EQ(s->value(), 0.5f) << "the clamp is kept, not undone";
    s->setMinValue(0.7f);
    EXPECT_EQ(s->value(), 0.7f);
    s->setWholeNumbers(true);
    EXPECT_EQ(s->value(), 1);
    s->setMinValue(kNaN);
    EXPECT_EQ(s->minValue(), 0.7f) << "a NaN bound is refused";
    EXPECT_EQ(s->value(), 1);
}

TEST(Slider, NormalizedValueIsThePlaceInTheRange) {
    TestWorld w;
    auto* s = w.add<Slider>("Bar");
    s->setMaxValue(4);
    s->setValue(1);
    EXPECT_EQ(s->normalizedValue(), 0.25f);
    s->setMaxValue(0);  // empty range
    EXPECT_EQ(s->normalizedValue(), 0);
}

TEST(Slider, SceneFieldsLoadThroughTheSameClamp) {
    TestWorld w;
    GameObject* panel = w.createObject("Panel");
    panel->setActive(false);  // widgets on hidden panels wake late, or never
    auto* s = w.createObject("Bar", panel)->addComponent<Slider>();
    writeField(*s, "maxValue", 2.f);
    writeField(*s, "value", 5.f);
    EXPECT_EQ(s->value(), 2) << "reads clamped before it wakes";
    panel->setActive(true);
    // Waking stored the clamped value, so widening the range later does not bring 5 back.
    EXPECT_EQ(readField<float>(*s, "value"), 2.f);
    writeField(*s, "maxValue", 10.f);
    EXPECT_EQ(s->value(), 2);
    writeField(*s, "wholeNumbers", true);
    writeField(*s, "value", 6.6f);
    EXPECT_EQ(s->value(), 7);
}

TEST(Image, FillAmountReadsWithinZeroToOne) {
    struct Case {
        float set, expected;
    };
    const Case cases[] = {{0.37f, 0.37f}, {1.5f, 1}, {-1, 0}, {0, 0}, {1, 1}, {kNaN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TestWorld w;
        auto* img = w.add<Image>("Reload");
        img->setFillAmount(c.set);
        EXPECT_EQ(img->fillAmount(), c.expected);
        writeField(*img, "fillAmount", c.set);  // as loaded from a scene
        EXPECT_EQ(img->fillAmount(), c.expected);
    }
    TestWorld w;
    EXPECT_EQ(w.add<Image>("Fresh")->fillAmount(), 1) << "a new image is full";
}

}  // namespace
}  // namespace ts::test
