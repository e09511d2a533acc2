// The Transform hierarchy's world-space arithmetic.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace ts;

// The child's world pose is its local pose scaled, turned and then moved by the parent, and
// setting a world position runs that backwards.
TEST(Transform, WorldPoseComposesThroughParents) {
    test::TestWorld w;
    GameObject* parent = w.createObject("P");
    GameObject* child = w.createObject("C", parent);
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setEulerAngles({0, 90, 0});
    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({0, 0, 1});
    Vec3 p = child->transform().position();
    // The local z of 1 is doubled by the scale, turned onto +x by the 90 degree yaw, then shifted
    // by 10, giving 12.
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_NEAR(child->transform().eulerAngles().y, 90, 1e-3);
    Vec3 back = child->transform().pointInParentSpace(p);
    EXPECT_NEAR(back.z, 1, 1e-4);
    child->transform().setPosition({10, 5, 0});
    // Going back, the 5 in world y is divided by the scale of 2.
    EXPECT_NEAR(child->transform().localPosition().y, 2.5f, 1e-4);
}

TEST(Transform, ReparentingKeepsTheWorldPose) {
    test::TestWorld w;
    GameObject* a = w.createObject("A");
    GameObject* b = w.createObject("B");
    a->transform().setPosition({1, 2, 3});
    b->transform().setPosition({5, 0, 0});
    a->setParent(b);
    EXPECT_NEAR(a->transform().position().x, 1, 1e-4);
    // World x stays 1, so local x becomes 1 - 5 = -4.
    EXPECT_NEAR(a->transform().localPosition().x, -4, 1e-4);
    EXPECT_EQ(w.roots().size(), 1u);
    EXPECT_EQ(&b->child(0), a);
    // A is already under B, so this would close a loop.
    EXPECT_THROW(b->setParent(a), EngineError);
    EXPECT_THROW(b->child(3), EngineError);
}
