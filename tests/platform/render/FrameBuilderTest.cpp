// Gathering a frame: instancing batches (one per mesh and material), what is left out (off,
// inactive, outside the view), the light, blob shadows under models, effect billboards and
// gizmo lines.
#include "platform/render/FrameBuilder.h"
#include "platform/render/RenderService.h"

#include "support/LogLines.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendertest {

using namespace ts;

// Gizmo shapes of each kind, or a gizmo step that fails.
class GizmoProbe : public Component {
    TS_COMPONENT(GizmoProbe)
public:
    bool fail = false;
    int calls = 0;
    std::string step;  // the engine's step while it drew
    void drawGizmos(Gizmos& g) override {
        // Counted before the possible throw, so a failing call counts too. The tests use this to
        // see whether the probe was asked again.
        ++calls;
        step = world().currentStep();
        if (fail) throw std::runtime_error("no gizmo today");
        g.color = {1, 0, 0, 1};
        g.drawWireCube({0, 0, 5}, {2, 2, 2});
        g.drawLine({0, 0, 0}, {0, 0, 10});
        g.drawWireSphere({0, 0, 8}, 1);
    }
};

TS_REGISTER(GizmoProbe, Component) {}

}  // namespace rendertest

namespace ts::test {
namespace {

using rendertest::GizmoProbe;

// Gives each test a world with one camera at (0, 2, -10). It is not turned, so it looks along +z:
// objects around the origin are in view, and those with z far below -10 lie behind it.
class FrameBuilderTest : public ::testing::Test {
protected:
    FrameBuilderTest() {
        auto* cam = world.add<Camera>("Camera");
        cam->transform().setPosition({0, 2, -10});
    }

    MeshRenderer* renderer(const std::string& name, const char* mesh, Vec3 at, Color color = {0.5f, 0.5f, 0.5f, 1},
                           GameObject* parent = nullptr) {
        auto* r = world.add<MeshRenderer>(name, parent);
        r->mesh = mesh;
        r->color = color;
        // Sets the world position, also when there is a parent. Callers that want a place relative
        // to the parent set the local position afterwards.
        r->transform().setPosition(at);
        return r;
    }

    // Returns a new frame each time, while the world and the builder stay the same between calls.
    // The failing gizmo test depends on that, as it compares two builds in a row.
    RenderFrame build(bool gizmos = false) {
        RenderFrame f;
        builder.build(world, {1280, 720}, {gizmos}, f);
        return f;
    }

    TestWorld world;
    FrameBuilder builder;
};

TEST_F(FrameBuilderTest, ManyRenderersOfOneKindAreOneBatch) {
    // A grid 20 wide and 10 deep, all of it in view. Number 21 lands at x = 21 % 20 - 10 = -9 and
    // z = 21 / 20 = 1, which is the place looked up below.
    for (int i = 0; i < 200; ++i)
        renderer("Enemy" + std::to_string(i), "capsule", {float(i % 20) - 10, 1, float(i / 20)});
    RenderFrame f = build();
    ASSERT_EQ(f.opaque.size(), 1u);
    EXPECT_EQ(f.opaque[0].mesh.kind, PrimitiveKind::Capsule);
    EXPECT_EQ(f.opaque[0].instances.size(), 200u);
    EXPECT_EQ(f.renderers, 200);
    // The last column of an instance matrix holds its translation.
    EXPECT_EQ(f.culled, 0);
    // Each instance carries its own place.
    EXPECT_EQ(Vec3(f.opaque[0].instances[21][3]), Vec3(-9, 1, 1));
}

TEST_F(FrameBuilderTest, BatchesSplitByMeshAndMaterial) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, glass{0, 0, 1, 0.5f};
    renderer("A", "box", {0, 0, 0}, red);
    renderer("B", "box", {1, 0, 0}, red);
    renderer("C", "box", {2, 0, 0}, blue);
    renderer("D", "sphere", {3, 0, 0}, red);
    auto* glowing = renderer("E", "sphere", {4, 0, 0}, red);
    glowing->emissive = {1, 1, 0, 1};
    // The alpha of 0.5 sends this box to the transparent list, apart from the opaque blue one.
    renderer("F", "box", {5, 0, 0}, glass);
    auto* tall = renderer("G", "capsule", {6, 0, 0}, red);
    tall->size = {1, 2, 1};
    renderer("H", "capsule", {7, 0, 0}, red);  // a ball-shaped capsule is another mesh
    RenderFrame f = build();
    // Red boxes A and B share a batch. C, D, E, G and H each have their own, by colour, mesh,
    // emissive colour or capsule shape, which makes six.
    EXPECT_EQ(f.opaque.size(), 6u);
    ASSERT_EQ(f.transparent.size(), 1u);
    EXPECT_EQ(f.transparent[0].material.color, glass);
    EXPECT_EQ(f.opaque[0].instances.size(), 2u);  // the two red boxes, in scene order first
    // Counts both lists: seven opaque instances and one transparent.
    EXPECT_EQ(f.instanceCount(), 8u);
}

TEST_F(FrameBuilderTest, LeavesOutWhatIsNotShown) {
    auto* off = renderer("Off", "box", {0, 0, 0});
    off->setEnabled(false);
    auto* hidden = renderer("Hidden", "box", {0, 0, 0});
    hidden->gameObject().setActive(false);
    GameObject* parent = world.createObject("Parent");
    renderer("Child", "box", {0, 0, 0}, {1, 1, 1, 1}, parent);
    parent->setActive(false);
    renderer("Behind", "box", {0, 2, -30});
    renderer("FarLeft", "box", {-500, 0, 0});
    renderer("Shown", "box", {0, 0, 5});
    RenderFrame f = build();
    // Off, Hidden and Child are skipped before counting. Behind and FarLeft are counted and then
    // culled, which leaves Shown as the only instance.
    EXPECT_EQ(f.renderers, 3);
    EXPECT_EQ(f.culled, 2);
    ASSERT_EQ(f.instanceCount(), 1u);
}

TEST_F(FrameBuilderTest, UnknownMeshNameDrawsABoxAndIsReported) {
    renderer("Odd", "cube", {0, 0, 0});
    RenderFrame f = build();
    ASSERT_EQ(f.opaque.size(), 1u);
    EXPECT_EQ(f.opaque[0].mesh.kind, PrimitiveKind::Box);
    EXPECT_TRUE(world.logged(
        "MeshRenderer Odd: unknown mesh \"cube\" (box, cylinder, sphere, capsule, plane, cone); drawn as a box"));
}

TEST_F(FrameBuilderTest, InstanceMatrixCombinesPoseScaleCentreAndSize) {
    GameObject* root = world.createObject("Root");
    root->transform().setPosition({10, 0, 0});
    root->transform().setLocalScale({2, 2, 2});
    auto* r = renderer("Part", "box", {0, 0, 0}, {1, 1, 1, 1}, root);
    r->transform().setLocalPosition({0, 1, 0});
    r->transform().setLocalEulerAngles({0, 90, 0});
    r->center = {0, 0.5f, 0};
    r->size = {1, 2, 3};
    RenderFrame f = build();
    ASSERT_EQ(f.instanceCount(), 1u);
    // Size applies to the mesh first, then the centre offset, then the part's own pose, then the
    // root's. The centre is not multiplied by the size: that would put the middle at y = 4 instead
    // of 3. The side point goes 0.5 * 3 = 1.5, doubled to 3, so x = 10 + 3.
    const glm::mat4& m = f.opaque[0].instances[0];
    auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; };
    EXPECT_TRUE(near(Vec3(m * glm::vec4(0, 0, 0, 1)), {10, 3, 0}));  // (0,1,0)*2 up, centre 0.5*2 more
    EXPECT_TRUE(
        near(Vec3(m * glm::vec4(0, 0, 0.5f, 1)), {13, 3, 0}));  // the unit +z side: 3 long, doubled, turned to +x
}

TEST_F(FrameBuilderTest, UsesTheFirstEnabledLightOrADefault) {
    RenderFrame none = build();
    EXPECT_FALSE(none.light.fromScene);
    // The default light must have a direction of unit length as well, so shading can use it
    // unchanged.
    EXPECT_NEAR(glm::length(none.light.direction), 1, 1e-5f);

    auto* off = world.add<Light>("Off");
    off->setEnabled(false);
    auto* sun = world.add<Light>("Sun");
    sun->transform().setEulerAngles({90, 0, 0});  // straight down
    sun->intensity = 0.7f;
    // Its intensity differs from the sun's, so picking the wrong light would show in the check.
    world.add<Light>("Second")->intensity = 3;
    RenderFrame f = build();
    EXPECT_TRUE(f.light.fromScene);
    EXPECT_FLOAT_EQ(f.light.intensity, 0.7f);
    // A light shines along its object's forward axis, and a pitch of 90 degrees turns that from +z
    // to -y.
    EXPECT_NEAR(f.light.direction.y, -1, 1e-5f);
}

TEST_F(FrameBuilderTest, CopiesTheLookOfTheScene) {
    RenderSettings& look = world.service<RenderSettings>();
    look.skybox.name = "Dusk";
    look.fogColor = {0.4f, 0.3f, 0.2f, 1};
    look.fogDensity = 0.05f;
    RenderFrame f = build();
    EXPECT_EQ(f.sky.name, "Dusk");
    EXPECT_EQ(f.fogColor, look.fogColor);
    EXPECT_FLOAT_EQ(f.fogDensity, 0.05f);
}

// Adds a ground to the fixture: a plane at y = 0 reaching 50 units from the origin along x and z.
// The ground catches shadows and gets no disc of its own, which is why the counts in these tests
// leave it out.
class ShadowTest : public FrameBuilderTest {
protected:
    ShadowTest() {
        auto* ground = renderer("Ground", "plane", {0, 0, 0});
        ground->size = {100, 1, 100};
    }
    // An enemy-sized model: a body and a head on child objects of one root.
    GameObject* model(const std::string& name, Vec3 at) {
        // The root carries no renderer and stands at the feet: the body spans 0 to 2 above it and
        // the head sits on top. Both parts hang directly under the root, which lets them share one
        // disc.
        GameObject* root = world.createObject(name);
        root->transform().setPosition(at);
        auto* body = renderer("Body", "capsule", {0, 0, 0}, {0.3f, 0.6f, 0.3f, 1}, root);
        body->transform().setLocalPosition({0, 1, 0});
        body->size = {1, 2, 1};
        auto* head = renderer("Head", "sphere", {0, 0, 0}, {0.3f, 0.6f, 0.3f, 1}, root);
        head->transform().setLocalPosition({0, 2.3f, 0});
        head->size = {0.8f, 0.8f, 0.8f};
        return root;
    }
};

TEST_F(ShadowTest, OneDiscUnderEachModelOnTheGround) {
    model("A", {0, 0, 0});
    model("B", {5, 0, 3});
    RenderFrame f = build();
    // Four renderers but two discs, one for each root.
    ASSERT_EQ(f.shadows.size(), 2u);
    EXPECT_NEAR(f.shadows[0].centre.x, 0, 1e-4f);
    EXPECT_NEAR(f.shadows[0].centre.y, 0, 1e-4f);
    EXPECT_NEAR(f.shadows[1].centre.x, 5, 1e-4f);
    EXPECT_NEAR(f.shadows[1].centre.z, 3, 1e-4f);
    // Wider than the body's half width of 0.5.
    EXPECT_GT(f.shadows[0].radius, 0.5f);
    EXPECT_FLOAT_EQ(f.shadows[0].strength, world.service<RenderSettings>().shadowStrength);
}

TEST_F(ShadowTest, FallsOnTheHighestSurfaceBelow) {
    auto* crate = renderer("Crate", "box", {0, 1, 0});
    // Centred at 1 and 2 high, so its top is at 2. The ground at 0 lies below the model too, and
    // the disc has to take the higher of the two.
    crate->size = {4, 2, 4};
    crate->castShadow = false;  // something to stand on
    model("OnCrate", {0, 2, 0});
    RenderFrame f = build();
    ASSERT_EQ(f.shadows.size(), 1u);
    EXPECT_NEAR(f.shadows[0].centre.y, 2, 1e-4f);
}

TEST_F(ShadowTest, FadesWithHeightAndNeedsSomethingBelow) {
    GameObject* flying = model("Flying", {0, 1, 0});
    RenderFrame low = build();
    ASSERT_EQ(low.shadows.size(), 1u);
    // The feet are one unit above the ground here, and that is enough to weaken the disc.
    EXPECT_LT(low.shadows[0].strength, world.service<RenderSettings>().shadowStrength);
    flying->transform().setPosition({0, 40, 0});
    EXPECT_TRUE(build().shadows.empty());
    // The ground ends at z = 50, so at 60 there is no surface under the model to catch a shadow.
    flying->transform().setPosition({0, 0, 60});  // in view, beyond the ground
    EXPECT_TRUE(build().shadows.empty());
}

TEST_F(ShadowTest, CastShadowOffAndStrengthZeroCastNone) {
    auto* r = renderer("Rock", "sphere", {0, 0.5f, 0});
    r->castShadow = false;
    EXPECT_TRUE(build().shadows.empty());
    // The same rock is switched back on, so the second check depends on the strength alone.
    r->castShadow = true;
    world.service<RenderSettings>().shadowStrength = 0;
    EXPECT_TRUE(build().shadows.empty());
}

TEST_F(ShadowTest, ModelsSharingAParentEachGetOne) {
    // All ten models sit under one parent. Grouping by the topmost object would merge them into
    // one wide disc, so the builder has to look below it.
    GameObject* crowd = world.createObject("Crowd");
    for (int i = 0; i < 10; ++i)
        model("Enemy" + std::to_string(i), {float(i % 5) * 2 - 4, 0, float(i / 5) * 3})->setParent(crowd);
    RenderFrame f = build();
    EXPECT_EQ(f.shadows.size(), 10u);
}

TEST_F(ShadowTest, AWideGroupGetsADiscPerPart) {
    GameObject* town = world.createObject("Town");
    // The houses stand at z = 0, 10 and 20 directly under the parent, as a body and head do in a
    // model. The distance between them is what makes them separate casters.
    for (int i = 0; i < 3; ++i)
        renderer("House" + std::to_string(i), "box", {0, 0.5f, float(i) * 10}, {1, 1, 1, 1}, town);
    EXPECT_EQ(build().shadows.size(), 3u);
}

TEST_F(FrameBuilderTest, GizmoShapesBecomeLinesOnlyWhenAskedFor) {
    auto* probe = world.add<GizmoProbe>("Probe");
    EXPECT_TRUE(build(false).lines.empty());
    // Without the option the gizmo step is not even called, so it costs nothing and cannot fail.
    EXPECT_EQ(probe->calls, 0);
    RenderFrame f = build(true);
    EXPECT_EQ(f.lines.size(), 12u + 1u + 3u * 24u);  // box edges, the line, three circles
    const Color red{1, 0, 0, 1};
    for (const DebugLine& l : f.lines) EXPECT_EQ(l.color, red);
}

TEST_F(FrameBuilderTest, AFailingGizmoStepIsReportedOnceAndSkipped) {
    auto* probe = world.add<GizmoProbe>("Broken");
    probe->fail = true;
    // Created after the broken probe, so its lines show that a failure does not stop the probes
    // that follow.
    world.add<GizmoProbe>("Fine");
    RenderFrame first = build(true);
    RenderFrame second = build(true);
    // The lines of one working probe: 12 + 1 + 72 = 85. The broken one adds none.
    EXPECT_EQ(second.lines.size(), 12u + 1u + 3u * 24u);
    // Still 1 after two builds: once it has failed, the component is not asked again, which also
    // keeps the log to one line.
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(probe->step, "drawGizmos");
    EXPECT_EQ(engineErrors(world.log()),
              std::vector<std::string>{"Engine error: Broken#GizmoProbe drawGizmos: no gizmo today"});
}

TEST_F(FrameBuilderTest, LiveEffectsAreDrawnAsBillboards) {
    world.service<Effects>().spawnExplosion({0, 1, 5});
    RenderFrame f = build();
    EXPECT_FALSE(f.billboards.empty());
}

// The sun's shadow map covers the ground the camera looks at, seen along the light.
TEST(SunShadow, CoversWhatTheCameraLooksAtFromAlongTheLight) {
    struct Case {
        Vec3 eye;
        Vec3 forward;
        Vec3 light;
    };
    const Case cases[] = {
        {{0, 12, -20}, glm::normalize(Vec3(0, -0.4f, 1)), glm::normalize(Vec3(0.3f, -0.8f, 0.5f))},
        {{55, 5, -70}, glm::normalize(Vec3(-0.3f, -0.35f, 0.9f)), glm::normalize(Vec3(-0.5f, -0.6f, 0.2f))},
        {{0, 3, 0}, glm::normalize(Vec3(1, 0.1f, 0)), Vec3(0, -1, 0)},  // looking up, the sun overhead
    };
    for (const Case& c : cases) {
        // Only the eye and the forward direction are filled in, as the shadow square is placed
        // from these two and the light.
        View v;
        v.eye = c.eye;
        v.forward = c.forward;
        SunShadow s = sunShadowFor(v, c.light);
        ASSERT_TRUE(s.enabled);
        EXPECT_FLOAT_EQ(s.halfSize, SunShadow::kHalfSize);
        // The centre stays on the plane y = 0, whatever the height of the eye and even when the
        // camera looks upwards.
        EXPECT_FLOAT_EQ(s.centre.y, 0);
        // The centre lies ahead of the eye, no farther than the square reaches.
        const Vec3 ahead = s.centre - Vec3(c.eye.x, 0, c.eye.z);
        // Both vectors are flattened onto the ground, so a positive product means the centre lies
        // in front of the eye and not behind it.
        EXPECT_GT(glm::dot(ahead, Vec3(c.forward.x, 0, c.forward.z)), 0);
        EXPECT_LT(glm::length(ahead), 1.2f * SunShadow::kHalfSize);
        // The centre maps to the middle of the map; a point a little nearer than the square's
        // edge still on it, one beyond outside it.
        auto clip = [&](const Vec3& p) {
            // Takes a world point into the map's clip space and divides by w. The map covers -1 to
            // 1 in x and y, with its middle at 0.
            glm::vec4 q = s.viewProj * glm::vec4(p, 1);
            return Vec3(q) / q.w;
        };
        EXPECT_NEAR(clip(s.centre).x, 0, 1e-3f);
        EXPECT_NEAR(clip(s.centre).y, 0, 1e-3f);
        // Along the light, points further down its ray lie deeper in the map.
        EXPECT_GT(clip(s.centre + c.light * 5.f).z, clip(s.centre).z);
        const Vec3 nearEdge = clip(s.centre + Vec3(0.9f * SunShadow::kHalfSize, 0, 0));
        const Vec3 beyond = clip(s.centre + Vec3(1.5f * SunShadow::kHalfSize, 0, 0));
        // The larger of the two distances is compared, because the map's axes need not line up
        // with world x: a step along x can show up in either one.
        EXPECT_LE(std::max(std::fabs(nearEdge.x), std::fabs(nearEdge.y)), 1.f);
        EXPECT_GT(std::max(std::fabs(beyond.x), std::fabs(beyond.y)), 1.f);
    }
}

TEST(SunShadow, AnUnusableLightDirectionGivesNoShadowMap) {
    View v;
    // None of these can be normalised into a direction, so the result has to come back disabled
    // instead of holding a matrix full of NaN.
    for (Vec3 d : {Vec3(0, 0, 0), Vec3(NAN, -1, 0), Vec3(0, INFINITY, 0)}) EXPECT_FALSE(sunShadowFor(v, d).enabled);
}

TEST(SunShadow, ItsSquareMovesInWholeTexelsAsTheCameraGlides) {
    View v;
    v.forward = glm::normalize(Vec3(0, -0.4f, 1));
    // The side of one map texel in world units: the full width of the square divided by the texels
    // across it.
    const float texel = 2 * SunShadow::kHalfSize / SunShadow::kMapSize;
    for (float x : {0.f, 0.013f, 0.5f, 3.21f}) {
        v.eye = {x, 10, 0};
        const SunShadow s = sunShadowFor(v, {0.3f, -0.8f, 0.5f});
        // std::remainder measures to the nearest multiple, so a centre just under a whole texel
        // gives a value near 0, where fmod would give almost a full texel. Keeping to whole texels
        // stops shadow edges from shimmering while the camera moves.
        EXPECT_NEAR(std::remainder(s.centre.x, texel), 0, 1e-3f) << x;
        EXPECT_NEAR(std::remainder(s.centre.z, texel), 0, 1e-3f) << x;
    }
}

}  // namespace
}  // namespace ts::test
