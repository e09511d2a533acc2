// The animation controller: bool parameters by name; the walk bob, bite lunge, firing
// recoil and hit flash as offsets from the rest pose, easing back to it when the flag
// drops; standing still while the game is paused; the write to a child by index skipped
// when the child or its controller is missing.
#include "platform/anim/AnimationController.h"
#include "platform/anim/AnimationService.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ts;
using ts::test::TestWorld;

namespace ts::test {
// A part with an emissive colour, as the renderer's parts have.
class GlowPart : public Component {
    TS_COMPONENT(GlowPart)
public:
    Color emissive{0, 0, 0, 1};
    void describe(Fields& f) override { f("emissive", emissive); }
};
TS_REGISTER(GlowPart, Component) {}
}  // namespace ts::test

namespace {

using ts::test::GlowPart;

class AnimTest : public ::testing::Test {
protected:
    TestWorld w;
    GameObject* body = nullptr;
    AnimationController* anim = nullptr;
    const Vec3 rest{0, 1, 0};

    void SetUp() override {
        GameObject* vehicle = w.createObject("Vehicle");
        w.createObject("Hull", vehicle);
        w.createObject("Turret", vehicle);
        body = w.createObject("Body", vehicle);
        body->transform().setLocalPosition(rest);
        anim = body->addComponent<AnimationController>();
    }
    // Largest offset from the rest position over `seconds`, on one axis (signed extreme).
    float extreme(int axis, float seconds) {
        float best = 0;
        int n = static_cast<int>(seconds * 60);
        for (int i = 0; i < n; ++i) {
            w.frame();
            float d = (body->transform().localPosition() - rest)[axis];
            if (std::abs(d) > std::abs(best)) best = d;
        }
        return best;
    }
};

TEST_F(AnimTest, ParametersByName) {
    EXPECT_FALSE(anim->getBool("Walk")) << "unknown names read false";
    anim->setBool("Walk", true);
    anim->setBool("Custom", true);
    EXPECT_TRUE(anim->getBool("Walk"));
    EXPECT_TRUE(anim->getBool("Custom"));
    anim->setBool("Walk", false);
    EXPECT_FALSE(anim->getBool("Walk"));
}

TEST_F(AnimTest, RestsWithoutFlags) {
    w.runFrames(30);
    EXPECT_EQ(body->transform().localPosition(), rest);
    EXPECT_NEAR(math::angle(body->transform().localRotation(), math::identity()), 0, 1e-3f);
}

// Each motion, along the axis it moves and in the direction it goes.
struct MotionCase {
    const char* flag;
    int axis;
    float sign;     // +1 up / forward, -1 back
    float atLeast;  // of the motion's size
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.flag; }

class AnimMotion : public AnimTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(AnimMotion, MovesThePartAndReturnsToRest) {
    const auto& c = GetParam();
    anim->setBool(c.flag, true);
    float peak = extreme(c.axis, 1.5f);
    EXPECT_GT(peak * c.sign, c.atLeast) << c.flag;
    anim->setBool(c.flag, false);
    w.runSeconds(1);
    EXPECT_NEAR(glm::length(body->transform().localPosition() - rest), 0, 1e-4f) << c.flag;
}

INSTANTIATE_TEST_SUITE_P(Flags, AnimMotion,
                         ::testing::Values(MotionCase{"Walk", 1, +1, 0.04f}, MotionCase{"Bite", 2, +1, 0.2f},
                                           MotionCase{"Fire", 2, -1, 0.1f}),
                         [](const auto& info) { return std::string(info.param.flag); });

TEST_F(AnimTest, RecoilRepeatsWhileFiring) {
    anim->setBool("Fire", true);
    int kicks = 0;
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        w.frame();
        float z = body->transform().localPosition().z - rest.z;
        if (z < last - 0.05f) ++kicks;  // a sudden kick back
        last = z;
    }
    EXPECT_GE(kicks, 3);
}

TEST_F(AnimTest, HitFlashesEmissivePartsAndRestoresThem) {
    auto* glow = w.createObject("Glow", body)->addComponent<GlowPart>();
    glow->emissive = {0.1f, 0.1f, 0.1f, 1};
    anim->setBool("Hit", true);
    w.frame();
    EXPECT_GT(anim->flash(), 0.8f);
    EXPECT_GT(glow->emissive.r, 0.8f);
    w.runSeconds(0.5f);  // the flag still up: the flash does not repeat
    EXPECT_EQ(anim->flash(), 0);
    EXPECT_EQ(glow->emissive, (Color{0.1f, 0.1f, 0.1f, 1}));
    // A new hit (the flag dropped and raised again) flashes again.
    anim->setBool("Hit", false);
    w.frame();
    anim->setBool("Hit", true);
    w.frame();
    EXPECT_GT(anim->flash(), 0.8f);
}

TEST_F(AnimTest, DisablingRestoresTheRestPoseAndColours) {
    auto* glow = body->addComponent<GlowPart>();
    anim->setBool("Walk", true);
    anim->setBool("Hit", true);
    w.runFrames(20);
    anim->setEnabled(false);
    EXPECT_EQ(body->transform().localPosition(), rest);
    EXPECT_EQ(glow->emissive, (Color{0, 0, 0, 1}));
    w.runFrames(5);
    EXPECT_EQ(body->transform().localPosition(), rest);
}

TEST_F(AnimTest, StandsStillWhilePaused) {
    anim->setBool("Walk", true);
    w.runFrames(20);
    Vec3 held = body->transform().localPosition();
    w.time().timeScale = 0;
    w.runFrames(20);
    EXPECT_EQ(body->transform().localPosition(), held);
}

TEST_F(AnimTest, WriteToChildSkipsWhatIsMissing) {
    GameObject& vehicle = *body->parent();
    AnimationController::setBoolOnChild(vehicle, 2, "Walk", true);
    EXPECT_TRUE(anim->getBool("Walk"));
    // Child 1 has no controller, child 5 does not exist: both skipped, nothing thrown.
    AnimationController::setBoolOnChild(vehicle, 1, "Walk", true);
    AnimationController::setBoolOnChild(vehicle, 5, "Walk", true);
    GameObject* lone = w.createObject("Lone");
    AnimationController::setBoolOnChild(*lone, 2, "Walk", true);
    EXPECT_EQ(vehicle.child(1).getComponent<AnimationController>(), nullptr);
}

TEST_F(AnimTest, DestroyedControllerLeavesTheService) {
    auto& service = w.service<AnimationService>();
    EXPECT_EQ(service.count(), 1u);
    w.destroy(body);
    w.frame();
    EXPECT_EQ(service.count(), 0u);
}

}  // namespace
