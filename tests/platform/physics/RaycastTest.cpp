// Ray casts and sphere overlaps against the real simulation: hits on every collider shape
// with point, normal and object, the straight-down ray over the largest finite distance,
// misses, triggers being invisible, colliders following their transforms and leaving.
#include "PhysicsFixture.h"

#include <cfloat>

using namespace ts;
using ts::test::PhysicsTest;

namespace {

// Casts rays and sphere overlaps into small scenes and compares the results with positions worked
// out by hand. The ray table over collider shapes and the broken mesh table build a fresh world
// for each row, so one row's colliders cannot answer another's query; the other tests use the
// fixture's world. Colliders are queried straight after they are added, with no frame in between,
// so a query must see new ones by itself. Later changes of transform, scale or size are followed
// by a frame before the next query.
constexpr float kFar = 3.4028235e38f;  // the largest finite float, as the spawner asks for

// The tolerance applies to each axis on its own, not to the distance between the points. EXPECT
// rather than ASSERT lets one failure show all three axes.
void expectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The builder is a plain function pointer, so the lambdas in the table cannot capture anything.
// Point and normal are expected in world space.
struct ShapeCase {
    const char* name;
    void (*build)(GameObject& o);
    Vec3 origin, direction;
    Vec3 point, normal;
};

// In the sphere row the ray runs at height 0.6 against a radius of 1, so it enters at x = -sqrt(1
// - 0.36) = -0.8. With the unit sphere at the origin, the normal has the same numbers as the
// point.
const ShapeCase kShapes[] = {
    {"box top",
     [](GameObject& o) {
         // Size is the full extent: a height of 2 puts the top at y 1.
         o.addComponent<BoxCollider>()->size = {4, 2, 4};
     },
     {1, 10, -1},
     {0, -1, 0},
     {1, 1, -1},
     {0, 1, 0}},
    {"box side, offset centre",
     [](GameObject& o) {
         // The near face is at the centre's z 3 less half the depth of 2, which gives z 2.
         auto* b = o.addComponent<BoxCollider>();
         b->size = {2, 2, 2};
         b->center = {0, 0, 3};
     },
     {0, 0, -10},
     {0, 0, 1},
     {0, 0, 2},
     {0, 0, -1}},
    {"sphere off its axis",
     [](GameObject& o) { o.addComponent<SphereCollider>()->radius = 1; },
     {-5, 0.6f, 0},
     {1, 0, 0},
     {-0.8f, 0.6f, 0},
     {-0.8f, 0.6f, 0}},
    {"capsule cap",
     [](GameObject& o) {
         // Height includes both caps, so the top is at 3 / 2 = 1.5. Were it only the straight
         // part, the ray would stop at y 2.
         auto* c = o.addComponent<CapsuleCollider>();
         c->radius = 0.5f;
         c->height = 3;
     },
     {0, 10, 0},
     {0, -1, 0},
     {0, 1.5f, 0},
     {0, 1, 0}},
    {"capsule side",
     [](GameObject& o) {
         // The straight part runs from y -1 to 1 (half of 3, less the radius). The ray at 0.8
         // therefore meets the side, and its normal has no vertical part.
         auto* c = o.addComponent<CapsuleCollider>();
         c->radius = 0.5f;
         c->height = 3;
     },
     {-5, 0.8f, 0},
     {1, 0, 0},
     {-0.5f, 0.8f, 0},
     {-1, 0, 0}},
    {"mesh quad from above",
     [](GameObject& o) {
         // The two triangles share the diagonal x = z, and the ray at (1, 1) comes down exactly on
         // it, so a gap along the shared edge would show up as a miss.
         o.addComponent<MeshCollider>()->setMesh({{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}}, {0, 1, 2, 0, 2, 3});
     },
     {1, 10, 1},
     {0, -1, 0},
     {1, 2, 1},
     {0, 1, 0}},
    {"mesh quad from below (either winding hits)",
     [](GameObject& o) {
         // The same quad and winding as above, yet the expected normal is reversed: it faces the
         // side the ray comes from.
         o.addComponent<MeshCollider>()->setMesh({{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}}, {0, 1, 2, 0, 2, 3});
     },
     {1, -10, 1},
     {0, 1, 0},
     {1, 2, 1},
     {0, -1, 0}},
};

}  // namespace

TEST_F(PhysicsTest, RayHitsEachShapeWithPointNormalDistanceAndObject) {
    for (const auto& c : kShapes) {
        test::TestWorld fresh;
        GameObject* target = fresh.createObject("Target");
        c.build(*target);
        RaycastHit hit;
        ASSERT_TRUE(fresh.service<PhysicsWorld>().raycast(c.origin, c.direction, 100, hit)) << c.name;
        expectNear(hit.point, c.point, 1e-3f, c.name);
        expectNear(hit.normal, c.normal, 1e-3f, c.name);
        EXPECT_NEAR(hit.distance, glm::length(c.point - c.origin), 1e-3f) << c.name;
        EXPECT_EQ(hit.object, target) << c.name;
        // Looking up the base type is unambiguous here because each builder adds a single
        // collider.
        EXPECT_EQ(hit.collider, target->getComponent<Collider>()) << c.name;
    }
}

TEST_F(PhysicsTest, StraightDownRayOfTheLargestDistanceHitsTheGroundFromAnyHeight) {
    GameObject* g = ground(1000);
    GameObject* enemy = place("Enemy", {-40, 1, 60});  // standing on the ground: top at 2
    auto* cap = enemy->addComponent<CapsuleCollider>();
    cap->radius = 0.4f;
    cap->height = 2;
    // Spans x 2500 to 3500, well past the ground's edge at x 1000, so the rays there can meet only
    // the mesh.
    GameObject* meshFloor = place("MeshFloor", {3000, 0, 0});
    meshFloor->addComponent<MeshCollider>()->setMesh(
        {{-500, -7, -500}, {500, -7, -500}, {500, -7, 500}, {-500, -7, 500}}, {0, 1, 2, 0, 2, 3});
    // groundY is the height of whatever surface is expected, which for the enemy is the top of its
    // capsule.
    struct Case {
        Vec3 origin;
        GameObject* expected;
        float groundY;
    } cases[] = {
        {{12.5f, 0.1f, -3.25f}, g, 0},       {{-7, 40, 9}, g, 0},         {{400, 2500, -650}, g, 0},
        {{0.3f, 90000, 0.7f}, g, 0},         {{-999, 999999, 999}, g, 0}, {{3012.25f, 800, 7.5f}, meshFloor, -7},
        {{3001, 250000, -3}, meshFloor, -7}, {{-40, 20, 60}, enemy, 2},   {{-40, 500000, 60}, enemy, 2},
    };
    // The hit point must stay within a millimetre-sized 1e-3 from any height, while the distance's
    // tolerance grows with it: from 999999 up it is about 0.25, four times the 0.0625 between
    // neighbouring floats there.
    for (const auto& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast(c.origin, {0, -1, 0}, kFar, hit)) << c.origin.y;
        EXPECT_EQ(hit.object, c.expected) << c.origin.y;
        // The spawner adds its offset to this point: it must be the ground itself.
        expectNear(hit.point, {c.origin.x, c.groundY, c.origin.z}, 1e-3f, "from height " + std::to_string(c.origin.y));
        // The distance is a float as large as the height: precise to its last bits.
        EXPECT_NEAR(hit.distance, c.origin.y - c.groundY, 1e-3f + c.origin.y * 2.5e-7f);
    }
}

TEST_F(PhysicsTest, RayStopsAtTheFirstColliderBelow) {
    ground();
    GameObject* crate = box("Crate", {2, 1, 2}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({2.5f, 20, 1.5f}, {0, -1, 0}, kFar, hit));
    EXPECT_EQ(hit.object, crate);
    expectNear(hit.point, {2.5f, 2, 1.5f}, 1e-3f, "crate top");

    // Unlike the single ray, this one goes on through the crate, and the results must come nearest
    // first: the crate at distance 18, then the ground at 20.
    auto all = physics().raycastAll({2.5f, 20, 1.5f}, {0, -1, 0}, kFar);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].object, crate);
    EXPECT_EQ(all[1].object->name, "Ground");
    EXPECT_NEAR(all[1].point.y, 0, 1e-3f);
}

TEST_F(PhysicsTest, RayMissesReturnFalseAndLeaveTheHitUntouched) {
    // The slab reaches 10 units from the origin each way, so the ray at x 50 has nothing under it.
    ground(10);
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float maxDistance;
    } cases[] = {
        {"nothing below", {50, 10, 50}, {0, -1, 0}, kFar}, {"pointing away", {0, 10, 0}, {0, 1, 0}, kFar},
        {"too short", {0, 10, 0}, {0, -1, 0}, 9.5f},       {"zero length", {0, 10, 0}, {0, -1, 0}, 0},
        {"zero direction", {0, 10, 0}, {0, 0, 0}, kFar},   {"negative distance", {0, 10, 0}, {0, -1, 0}, -1},
        {"not a number", {0, NAN, 0}, {0, -1, 0}, kFar},
    };
    for (const auto& c : cases) {
        RaycastHit hit;
        // A marker value: a miss that wrote to the caller's hit would overwrite it.
        hit.distance = 123;
        EXPECT_FALSE(physics().raycast(c.origin, c.direction, c.maxDistance, hit)) << c.name;
        EXPECT_EQ(hit.distance, 123) << c.name;
        EXPECT_EQ(hit.object, nullptr) << c.name;
        EXPECT_TRUE(physics().raycastAll(c.origin, c.direction, c.maxDistance).empty()) << c.name;
    }
    // An unnormalised direction is only a direction.
    RaycastHit hit;
    // The limit and the distance are in world units, not multiples of the direction's length.
    // Otherwise this hit would report 10 / 25 = 0.4.
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -25, 0}, 10.5f, hit));
    EXPECT_NEAR(hit.distance, 10, 1e-4f);
}

TEST_F(PhysicsTest, RaysPassThroughTriggersAndStartsInsideASolid) {
    ground();
    // Fills y 1 to 5, so the ray has to cross it on its way to the ground.
    box("Zone", {0, 3, 0}, {4, 4, 4}, /*trigger=*/true);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, kFar, hit));
    EXPECT_EQ(hit.object->name, "Ground");

    // From inside a crate, the crate is not hit; the ground under it is.
    box("Crate", {10, 2, 10}, {2, 2, 2});
    ASSERT_TRUE(physics().raycast({10, 2, 10}, {0, -1, 0}, kFar, hit));
    EXPECT_EQ(hit.object->name, "Ground");
    EXPECT_NEAR(hit.distance, 2, 1e-3f);
}

TEST_F(PhysicsTest, CollidersScaleWithTheirObjectsWorldScale) {
    GameObject* parent = place("Parent", {0, 0, 0});
    parent->transform().setLocalScale({2, 3, 2});
    GameObject* child = place("Child", {0, 0, 0}, parent);
    child->addComponent<BoxCollider>()->size = {1, 1, 1};
    RaycastHit hit;
    // The parent's scale makes the unit box 2 wide and 3 high, so x 0.9 is just inside its edge
    // and 1.1 just outside.
    ASSERT_TRUE(physics().raycast({0.9f, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);  // half of 1 * 3
    EXPECT_FALSE(physics().raycast({1.1f, 10, 0}, {0, -1, 0}, 100, hit));

    // A later change of scale reaches the shape at the next physics step.
    parent->transform().setLocalScale({1, 1, 1});
    w.frame();
    EXPECT_FALSE(physics().raycast({0.9f, 10, 0}, {0, -1, 0}, 100, hit));
    // Back at scale 1 the box reaches only to x 0.5, so the ray that hit at 0.9 now misses and one
    // at 0.4 hits.
    ASSERT_TRUE(physics().raycast({0.4f, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, StaticCollidersFollowTheirTransformsAndFieldChanges) {
    GameObject* crate = box("Crate", {0, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, 100, hit));

    crate->transform().setPosition({5, 0, 0});
    // Turned by 45 degrees about z, the unit box has an edge straight above its centre, at half
    // its diagonal: sqrt(0.5), about 0.707.
    crate->transform().setEulerAngles({0, 0, 45});
    w.frame();
    EXPECT_FALSE(physics().raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
    ASSERT_TRUE(physics().raycast({5, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, std::sqrt(0.5f), 1e-3f);  // the corner of the turned box

    // The field is written directly, with no call to announce it, so the next frame has to notice
    // the change.
    crate->getComponent<BoxCollider>()->size = {3, 3, 3};
    w.frame();
    ASSERT_TRUE(physics().raycast({5, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 3 * std::sqrt(0.5f), 1e-3f);
}

TEST_F(PhysicsTest, RemovedCollidersLeaveRayCasts) {
    ground();
    // Deactivating and disabling must take effect at once, as those rows run no frame before the
    // ray. The two rows that destroy something run one first.
    struct Case {
        const char* name;
        void (*remove)(GameObject& crate, World& w);
    } cases[] = {
        {"object deactivated", [](GameObject& c, World&) { c.setActive(false); }},
        {"collider disabled", [](GameObject& c, World&) { c.getComponent<BoxCollider>()->setEnabled(false); }},
        {"object destroyed",
         [](GameObject& c, World& w) {
             w.destroy(&c);
             w.frame();
         }},
        {"collider destroyed",
         [](GameObject& c, World& w) {
             w.destroy(c.getComponent<BoxCollider>());
             w.frame();
         }},
    };
    for (const auto& c : cases) {
        // Held by Ref because one row destroys the object; the cleanup below then gets null from
        // it instead of a dangling pointer.
        Ref<GameObject> crate = box("Crate", {0, 1, 0}, {2, 2, 2});
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, kFar, hit));
        ASSERT_EQ(hit.object, crate.get()) << c.name;
        c.remove(*crate, w);
        ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, kFar, hit)) << c.name;
        EXPECT_EQ(hit.object->name, "Ground") << c.name;
        // Three of the four rows leave the object itself alive, and it must go before the next row
        // places its own crate on the same spot.
        if (GameObject* left = crate.get()) w.destroy(left);
        w.frame();
    }
    // A deactivated object's collider comes back with it.
    GameObject* crate = box("Crate", {0, 1, 0}, {2, 2, 2});
    crate->setActive(false);
    // No frame runs between these calls or before the ray, so the collider must be back
    // immediately.
    crate->setActive(true);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, kFar, hit));
    EXPECT_EQ(hit.object, crate);
}

TEST_F(PhysicsTest, BrokenMeshIsReportedAndCollidesWithNothing) {
    struct Case {
        const char* name;
        std::vector<Vec3> vertices;
        std::vector<int> indices;
        const char* message;
    } cases[] = {
        {"index out of range",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
         {0, 1, 7},
         "MeshCollider on Bad: index 7 is outside its 3 vertices; it collides with nothing"},
        {"partial triangle",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
         {0, 1},
         "MeshCollider on Bad: its 2 indices are not whole triangles; it collides with nothing"},
        {"empty", {}, {}, "MeshCollider on Bad: it has no triangles; it collides with nothing"},
    };
    for (const auto& c : cases) {
        test::TestWorld fresh;
        GameObject* bad = fresh.createObject("Bad");
        auto* m = bad->addComponent<MeshCollider>();
        // The fields are filled directly instead of through setMesh, and the first query alone
        // must find the fault and log it, since no frame has run yet.
        m->vertices = c.vertices;
        m->indices = c.indices;
        RaycastHit hit;
        EXPECT_FALSE(fresh.service<PhysicsWorld>().raycast({0.2f, 5, 0.2f}, {0, -1, 0}, 10, hit)) << c.name;
        EXPECT_TRUE(fresh.logged(c.message)) << c.name;
        fresh.runFrames(3);
        // Counts every line in the log, so any other message would fail this too.
        EXPECT_EQ(fresh.log().lines().size(), 1u) << c.name << ": reported once, not every frame";
    }
}

TEST_F(PhysicsTest, OverlapSphereFindsTouchingSolidObjectsOnce) {
    ground();
    GameObject* crate = box("Crate", {3, 1, 0}, {2, 2, 2});
    crate->addComponent<SphereCollider>()->radius = 0.5f;  // a second collider on the same object
    box("Far", {20, 1, 0}, {2, 2, 2});
    box("Zone", {0, 1, 0}, {2, 2, 2}, /*trigger=*/true);

    // The sphere reaches x 2.5, past the crate's near face at x 2, and y -1.5, below the ground's
    // top. The far box starts at x 19, and the zone around the centre is a trigger, so neither may
    // appear.
    auto found = physics().overlapSphere({0, 1, 0}, 2.5f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "Ground");
    EXPECT_EQ(found[1], crate);
    // Reaches down only to y 4, while the crate ends at y 2. A negative radius must find nothing
    // as well.
    EXPECT_TRUE(physics().overlapSphere({0, 5, 0}, 1).empty());
    EXPECT_TRUE(physics().overlapSphere({0, 5, 0}, -1).empty());
}
