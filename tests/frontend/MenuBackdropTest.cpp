// The menu's live backdrop on the real Menu scene: the camera circles the battlefield slowly,
// looking at its middle, glides to the garage's framing while the showcase is shown and back
// when it goes, and the menu has its own sky.
#include "MenuFixture.h"
#include "frontend/MenuBackdrop.h"
#include "frontend/MenuPanels.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiService.h"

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

// How wide the vehicle on show stands on the screen, as a share of the screen's width: the
// spread of its parts' box corners as the camera sees them.
float shareOfWidth(World& w, const GameObject& vehicle, Vec2 screen) {
    const Camera& cam = *Camera::active(w);
    float lo = 1e9f, hi = -1e9f;
    for (const MeshRenderer* m : const_cast<GameObject&>(vehicle).getComponentsInChildren<MeshRenderer>())
        for (int c = 0; c < 8; ++c) {
            const Vec3 sign((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
            const Vec3 p = cam.worldToScreenPoint(m->transform().transformPoint(m->center + m->size * sign), screen);
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
    return (hi - lo) / screen.x;
}

TEST_F(Backdrop, OnAPortraitScreenEveryVehicleFillsItsPlaceInTheGarage) {
    const Vec2 portrait{540, 960};
    w.service<UiService>().setScreenSize(portrait);
    load();
    MenuBackdrop& b = backdrop();
    const Vec3 framing{0, 3.05f, -11.5f};
    press("Canvas/MainPanel/Play");
    ASSERT_TRUE(w.runUntil([&] { return b.glide() == 1; }, 1.f / b.Glide + 0.1f));
    for (std::size_t i = 0; i < menu().Guns.size(); ++i) {
        SCOPED_TRACE("vehicle " + std::to_string(i));
        w.runSeconds(1.5f);  // eased onto its place for this one
        const GameObject& vehicle = *menu().Guns[i];
        ASSERT_TRUE(vehicle.activeInHierarchy());
        // Between the shop's arrows, however the turntable turns it: at its widest a tank about
        // three fifths of the width (the soldier, kept below the name card, a third), where the
        // wide framing left a tank a third or less.
        float least = 1, most = 0;
        for (int turn = 0; turn < 8; ++turn) {
            const float share = shareOfWidth(w, vehicle, portrait);
            least = std::min(least, share);
            most = std::max(most, share);
            w.runSeconds(0.6f);
        }
        EXPECT_GT(most, 0.3f);
        EXPECT_LT(most, 0.75f);
        EXPECT_GT(least, 0.15f);
        // Nearer along the line to the showcase's foot: it stays where the wide framing puts it.
        const Vec3 foot = b.Showcase->transform().position();
        EXPECT_NEAR(glm::dot(glm::normalize(foot - camera().position()), glm::normalize(foot - framing)), 1.f, 1e-4f);
        press("Canvas/ShopPanel/Next");
    }

    // Turned back to a wide screen, the scene's framing again.
    w.service<UiService>().setScreenSize({1280, 720});
    w.runSeconds(1.5f);
    EXPECT_NEAR(glm::length(camera().position() - framing), 0, 1e-2f);
}

}  // namespace
