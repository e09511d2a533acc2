// Angle conventions, headings and elevations, interpolation, the shortest float form and the random range rules.
#include "platform/core/Math.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ts;

namespace {
// Tables of inputs and expected results pin down the math helpers' conventions: angles in degrees,
// +z forward, +y up. Results that pass through trigonometry or quaternions are compared within a
// small tolerance, here one component at a time. Angle wrapping, flat distances and float text are
// compared exactly, because their inputs are chosen to give exact answers. The random tests use
// fixed seeds, so a failure repeats on each run.
void expectVecNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerReadBackIsInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // A quaternion keeps neither the sign nor the number of turns of the angle it was made from,
    // so -90 reads back as 270 and 370 as 10.
    for (auto c : std::vector<Case>{{{0, 0, 0}, {0, 0, 0}},
                                    {{0, -90, 0}, {0, 270, 0}},
                                    {{-10, 0, 0}, {350, 0, 0}},
                                    {{30, 45, 60}, {30, 45, 60}},
                                    {{0, 370, 0}, {0, 10, 0}}}) {
        expectVecNear(math::eulerAngles(math::euler(c.in)), c.out);
    }
}

TEST(Math, EulerAppliesZThenXThenY) {
    // Yaw 90 turns forward (+z) to +x; pitch -90 about x raises forward to +y.
    expectVecNear(math::euler(0, 90, 0) * math::kForward, {1, 0, 0});
    expectVecNear(math::euler(-90, 0, 0) * math::kForward, {0, 1, 0});
    Quat q = math::euler(10, 20, 30);
    // The rightmost factor acts first: 30 about z, then 10 about x, then 20 about y. Swapping
    // factors gives a different rotation.
    Quat manual = math::angleAxis(20, {0, 1, 0}) * math::angleAxis(10, {1, 0, 0}) * math::angleAxis(30, {0, 0, 1});
    EXPECT_LT(math::angle(q, manual), 1e-3f);
}

TEST(Math, LookRotationAndAngles) {
    Quat q = math::lookRotation({1, 0, 0});
    expectVecNear(q * math::kForward, {1, 0, 0});
    // Only a direction was given, so this checks that world up is kept and no roll is added.
    expectVecNear(q * math::kUp, {0, 1, 0});
    EXPECT_NEAR(math::eulerAngles(math::lookRotation({0, 0, -1})).y, 180.f, 1e-3f);
    EXPECT_NEAR(math::angle(math::identity(), math::euler(0, 90, 0)), 90.f, 1e-3f);
    // lerp factor is clamped
    EXPECT_LT(math::angle(math::lerp(math::identity(), math::euler(0, 90, 0), 5.f), math::euler(0, 90, 0)), 1e-3f);
}

TEST(Math, MoveTowardsNeverOvershoots) {
    expectVecNear(math::moveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    // The target is 1 away and the step is 3, so the result is the target itself, not a point 2
    // beyond it.
    expectVecNear(math::moveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
}

TEST(Math, YawAndElevationOfADirection) {
    struct Case {
        Vec3 direction;
        float yaw, elevation;
    };
    // Yaw is measured from +z towards +x and is negative to the left. Elevation compares height
    // with flat length: {4, 3, 0} rises 3 over 4, about 36.87 degrees.
    for (auto c : std::vector<Case>{{{0, 0, 1}, 0, 0},
                                    {{1, 0, 0}, 90, 0},
                                    {{-1, 0, 0}, -90, 0},
                                    {{0, 0, -1}, 180, 0},
                                    {{3, 0, 3}, 45, 0},
                                    {{0, 2, 2}, 0, 45},
                                    {{0, -5, 5}, 0, -45},
                                    {{4, 3, 0}, 90, 36.869897f}}) {
        EXPECT_NEAR(math::yawOf(c.direction), c.yaw, 1e-4f) << formatVec3(c.direction);
        EXPECT_NEAR(math::elevationOf(c.direction), c.elevation, 1e-4f) << formatVec3(c.direction);
    }
    // Straight up or down has no heading to speak of, but still its full elevation.
    EXPECT_NEAR(math::elevationOf({0, 7, 0}), 90.f, 1e-4f);
    EXPECT_NEAR(math::elevationOf({0, -7, 0}), -90.f, 1e-4f);
    // The angle a yaw turns forward through is the yaw read back.
    EXPECT_NEAR(math::yawOf(math::euler(0, 130, 0) * math::kForward), 130.f, 1e-3f);
    // Yaw reads back as a signed angle, 230 - 360 = -130, whereas eulerAngles would give 230.
    EXPECT_NEAR(math::yawOf(math::euler(0, 230, 0) * math::kForward), -130.f, 1e-3f);
}

TEST(Math, Wrap180GivesTheShortestTurnExactly) {
    struct Case {
        float degrees, wrapped;
    };
    // Results lie above -180 and up to +180 inclusive. 725 loses two full turns to give 5, and
    // -3600.5 gains ten to give -0.5. These inputs are whole numbers or binary fractions, which
    // floats hold exactly, so equality can be strict.
    for (auto c : std::vector<Case>{{0, 0},
                                    {179.5f, 179.5f},
                                    {180, 180},
                                    {-180, 180},  // half a turn either way is one heading: +180
                                    {540, 180},
                                    {-540, 180},
                                    {190, -170},
                                    {-190, 170},
                                    {359.75f, -0.25f},
                                    {-359.75f, 0.25f},
                                    {725, 5},
                                    {-3600.5f, -0.5f}}) {
        EXPECT_EQ(math::wrap180(c.degrees), c.wrapped) << c.degrees;
    }
    // The turn from one heading to another, as a pilot asks it, adds no rounding of its own.
    EXPECT_EQ(math::wrap180(170.25f - -100.5f), -89.25f);
    // The headings are -90 and 90, so the difference is -180, the end of the range that must come
    // out as +180.
    EXPECT_EQ(math::wrap180(math::yawOf({-1, 0, 0}) - math::yawOf({1, 0, 0})), 180.f);
}

TEST(Math, FlatDistanceIgnoresHeight) {
    struct Case {
        Vec3 a, b;
        float distance;
    };
    // The flat offsets form right triangles with whole sides: 3 and 4 give 5, and 12 and 9 give
    // 15. This allows exact comparison, and the differing heights must not count.
    for (auto c : std::vector<Case>{{{0, 0, 0}, {3, 0, 4}, 5},
                                    {{0, -20, 0}, {3, 100, 4}, 5},
                                    {{1, 2, 3}, {1, -7, 3}, 0},
                                    {{-6, 0, 10}, {6, 5, 1}, 15}}) {
        EXPECT_EQ(math::flatDistance(c.a, c.b), c.distance) << formatVec3(c.a) << " " << formatVec3(c.b);
        EXPECT_EQ(math::flatDistance(c.b, c.a), c.distance) << "either way round";
    }
}

TEST(Math, ShortestFloatForm) {
    EXPECT_EQ(formatFloat(0.8f), "0.8");
    EXPECT_EQ(formatFloat(0.1f), "0.1");
    EXPECT_EQ(formatFloat(90.f), "90");
    EXPECT_EQ(formatFloat(-0.f), "0");
    // Eight digits are needed here for the text to read back as the same float; 0.1 needs only
    // one. Negative zero prints without its sign.
    EXPECT_EQ(formatFloat(1.f / 3.f), "0.33333334");
}

TEST(RandomRanges, IntegerRangeNeverReturnsTheUpperEnd) {
    Random r(7);
    bool sawLow = false;
    for (int i = 0; i < 20000; ++i) {
        // Integer arguments select the form that leaves out the upper end, so the possible values
        // are -2, -1, 0 and 1.
        int v = r.range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 2);
        sawLow |= v == -2;
    }
    EXPECT_TRUE(sawLow);
    // An empty range returns its lower end instead of failing.
    EXPECT_EQ(r.range(0, 0), 0);
    EXPECT_EQ(r.range(0, 1), 0);
}

TEST(RandomRanges, FloatRangeCanReturnBothEnds) {
    Random r(11);
    bool lo = false, hi = false;
    // Hitting either exact end is rare, hence the very high cap; the loop stops as soon as both
    // have been seen.
    for (int i = 0; i < 40000000 && !(lo && hi); ++i) {
        float v = r.range(0.f, 1.f);
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        lo |= v == 0.f;
        hi |= v == 1.f;
    }
    EXPECT_TRUE(lo);
    EXPECT_TRUE(hi);
}

TEST(RandomRanges, SameSeedSameSequence) {
    Random a(42), b(42);
    // Both generators must be asked for the same ranges in the same order, since each draw moves
    // the sequence on.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    Vec3 p = a.insideUnitSphere();
    EXPECT_LE(glm::length(p), 1.f);
}
