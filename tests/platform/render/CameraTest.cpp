// Cameras: the engine's axes on screen (forward into the screen, +x right, +y up), the
// choice of the active camera, and the default view when there is none.
#include "platform/render/Camera.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

TEST(CameraView, EngineAxesLandWhereThePlayerExpects) {
    TestWorld w;
    auto* cam = w.add<Camera>("Camera");
    const Vec2 screen{1280, 720};
    struct Case {
        Vec3 point;
        float x, y;  // expected screen position; NAN: only the side is checked
        int side;    // -1 left/up, +1 right/down, 0 centre (for x, then y)
    };
    Vec3 ahead = cam->worldToScreenPoint({0, 0, 10}, screen);
    EXPECT_NEAR(ahead.x, 640, 1e-3f);
    EXPECT_NEAR(ahead.y, 360, 1e-3f);
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    EXPECT_GT(cam->worldToScreenPoint({2, 0, 10}, screen).x, 640);  // +x is to the right
    EXPECT_LT(cam->worldToScreenPoint({0, 2, 10}, screen).y, 360);  // +y is up (smaller screen y)
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -10}, screen).z, 0);   // behind

    cam->transform().setEulerAngles({0, 90, 0});  // now looking along +x
    Vec3 turned = cam->worldToScreenPoint({10, 0, 0}, screen);
    EXPECT_NEAR(turned.x, 640, 1e-3f);
    EXPECT_NEAR(turned.z, 10, 1e-4f);
    EXPECT_LT(cam->worldToScreenPoint({10, 0, 2}, screen).x, 640);  // +z is now on the left
}

TEST(CameraView, FieldOfViewSetsTheScreenEdge) {
    TestWorld w;
    auto* cam = w.add<Camera>("Camera");
    cam->fieldOfView = 90;
    // With a vertical field of 90 degrees, a point as high as it is far lies on the top edge.
    EXPECT_NEAR(cam->worldToScreenPoint({0, 10, 10}, {1280, 720}).y, 0, 1e-2f);
}

TEST(CameraView, AMinimumAspectKeepsTheWidthOfTheViewOnNarrowScreens) {
    TestWorld w;
    auto* cam = w.add<Camera>("Camera");
    cam->fieldOfView = 60;
    cam->minAspect = 16.f / 9;
    // A point on the right edge of a 16:9 view stays on the right edge of narrower screens.
    const float edge = 10 * std::tan(30 * kDeg2Rad) * 16 / 9;
    for (Vec2 screen : {Vec2(1280, 720), Vec2(960, 720), Vec2(540, 960)}) {
        Vec3 p = cam->worldToScreenPoint({edge, 0, 10}, screen);
        EXPECT_NEAR(p.x, screen.x, 0.5f) << screen.x << "x" << screen.y;
    }
    EXPECT_FLOAT_EQ(cam->fieldOfViewFor(16.f / 9), 60) << "at the aspect itself nothing changes";
    EXPECT_FLOAT_EQ(cam->fieldOfViewFor(21.f / 9), 60) << "nor on wider screens";
    EXPECT_GT(cam->fieldOfViewFor(9.f / 16), 100);
    cam->minAspect = 0;
    EXPECT_FLOAT_EQ(cam->fieldOfViewFor(9.f / 16), 60) << "off by default";
}

TEST(CameraView, UnusableSettingsStillGiveAView) {
    TestWorld w;
    auto* cam = w.add<Camera>("Camera");
    cam->fieldOfView = NAN;
    cam->nearClip = -1;
    cam->farClip = 0;
    View v = cam->view(0);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(v.projection[c][r]));
}

TEST(ActiveCamera, HighestDepthAmongEnabledOnActiveObjects) {
    TestWorld w;
    EXPECT_EQ(Camera::active(w), nullptr);
    EXPECT_FALSE(Camera::activeView(w, 1.5f).fromCamera);

    auto* main = w.add<Camera>("Main");
    auto* overlay = w.add<Camera>("Overlay");
    overlay->depth = 2;
    auto* off = w.add<Camera>("Off");
    off->depth = 5;
    off->setEnabled(false);
    auto* hidden = w.add<Camera>("Hidden");
    hidden->depth = 9;
    hidden->gameObject().setActive(false);
    auto* tie = w.add<Camera>("Tie");
    tie->depth = 2;
    EXPECT_EQ(Camera::active(w), overlay);  // the first of the highest
    overlay->setEnabled(false);
    EXPECT_EQ(Camera::active(w), tie);
    tie->gameObject().setActive(false);
    EXPECT_EQ(Camera::active(w), main);
    EXPECT_TRUE(Camera::activeView(w, 1.5f).fromCamera);
}

TEST(ActiveCamera, DefaultViewLooksAtTheOrigin) {
    View v = Camera::defaultView(16.f / 9.f);
    Vec3 origin = v.worldToScreen({0, 0, 0}, {1280, 720});
    EXPECT_NEAR(origin.x, 640, 1e-2f);
    EXPECT_NEAR(origin.y, 360, 1e-2f);
    EXPECT_GT(origin.z, 0);
}

}  // namespace
}  // namespace ts::test
