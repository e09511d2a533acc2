// The menu's live backdrop on the real Menu scene: the camera circles the battlefield slowly,
// looking at its middle, glides to the garage's framing while the showcase is shown and back
// when it goes, and the menu has its own sky.
#include "MenuFixture.h"
#include "frontend/MenuBackdrop.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiService.h"
#include "frontend/MenuPanels.h"

#include <cmath>

using namespace ts;
using menu_test::MenuTest;

namespace {

class Backdrop : public MenuTest {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
    MenuBackdrop& backdrop() {
        auto* b = w.findObjectOfType<MenuBackdrop>();
        if (!b) throw std::runtime_error("no backdrop in the menu");
        return *b;
    }
    Transform& camera() { return backdrop().transform(); }
    // How far off the line of sight the backdrop's middle is, in degrees.
    float offAxis() {
        Vec3 toCentre = glm::normalize(backdrop().Centre - camera().position());
        return std::acos(std::clamp(glm::dot(toCentre, camera().forward()), -1.f, 1.f)) / kDeg2Rad;
    }
};

TEST_F(Backdrop, TheCameraCirclesSlowlyLookingAtTheMiddle) {
    load();
    MenuBackdrop& b = backdrop();
    EXPECT_EQ(b.glide(), 0);
    Vec3 before = camera().position();
    w.runSeconds(2);
    Vec3 after = camera().position();
    for (Vec3 p : {before, after}) {
        Vec3 flat = p - b.Centre;
        EXPECT_NEAR(std::hypot(flat.x, flat.z), b.Radius, 1e-3f);
        EXPECT_NEAR(flat.y, b.Height, 1e-3f);
    }
    float turned = 2 * std::asin(glm::length(after - before) / (2 * b.Radius)) / kDeg2Rad;
    EXPECT_NEAR(turned, 2 * b.DegreesPerSecond, 0.1f) << "degrees in two seconds";
    EXPECT_LT(offAxis(), 0.1f);
    EXPECT_EQ(w.service<RenderSettings>().skybox, b.Sky) << "the menu's own sky";
}

TEST_F(Backdrop, TheGarageTakesTheCameraToItsFramingAndBack) {
    load();
    MenuBackdrop& b = backdrop();
    // The framing the scene gives the camera is the garage's.
    const Vec3 framing{0, 3.05f, -11.5f};
    press("Canvas/MainPanel/Play");
    w.frame();
    EXPECT_GT(b.glide(), 0);
    EXPECT_LT(b.glide(), 1) << "a glide, not a cut";
    ASSERT_TRUE(w.runUntil([&] { return b.glide() == 1; }, 1.f / b.Glide + 0.1f));
    EXPECT_NEAR(glm::length(camera().position() - framing), 0, 1e-3f);
    EXPECT_TRUE(menu().Guns[0]->activeInHierarchy());
    // In the garage the vehicle on show is in front of the camera.
    Vec3 toShowcase = glm::normalize(menu().Guns[0]->transform().position() - camera().position());
    EXPECT_GT(glm::dot(toShowcase, camera().forward()), 0.95f);

    backKey();
    ASSERT_TRUE(shown(MenuPanels::Main));
    ASSERT_TRUE(w.runUntil([&] { return b.glide() == 0; }, 1.f / b.Glide + 0.1f));
    EXPECT_LT(offAxis(), 0.1f) << "circling again";
}

TEST_F(Backdrop, OnAPortraitScreenTheGarageComesNearerSoTheVehicleFillsItsPlace) {
    w.service<UiService>().setScreenSize({540, 960});
    load();
    MenuBackdrop& b = backdrop();
    ASSERT_GT(b.PortraitZoom, 1.5f);
    const Vec3 framing{0, 3.05f, -11.5f};
    const Vec3 foot = b.Showcase->transform().position();
    press("Canvas/MainPanel/Play");
    ASSERT_TRUE(w.runUntil([&] { return b.glide() == 1; }, 1.f / b.Glide + 0.1f));
    w.frame();
    // Nearer by the zoom, along the same line to the showcase's foot: the vehicle stands where
    // the wide framing puts it on the screen, larger.
    EXPECT_NEAR(glm::length(foot - camera().position()), glm::length(foot - framing) / b.PortraitZoom, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::normalize(foot - camera().position()), glm::normalize(foot - framing)), 1.f, 1e-5f);

    // Turned back to a wide screen, the scene's framing again.
    w.service<UiService>().setScreenSize({1280, 720});
    w.frame();
    EXPECT_NEAR(glm::length(camera().position() - framing), 0, 1e-3f);
}

}  // namespace
