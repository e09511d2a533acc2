// The collision filter of a crowd: colliders without a body that game code moves every frame
// (an enemy's capsule) overlap each other, the ground and a trigger, yet give the broad phase
// no pairs; a body among them gets its pairs, and only a body's pairs exist.
#include "PhysicsFixture.h"

#include <cmath>

namespace ts::test {
namespace {

class CrowdPairsTest : public PhysicsTest {
protected:
    // A tight ring of overlapping capsules that drifts round a little every frame.
    void crowd(int n) {
        for (int i = 0; i < n; ++i) {
            GameObject* o = place("Crowd" + std::to_string(i), at(i, 0));
            auto* c = o->addComponent<CapsuleCollider>();
            c->radius = 0.6f;
            c->height = 1.4f;
            c->center = {0, 0.7f, 0};
            members.push_back(o);
        }
    }
    Vec3 at(int i, int frame) const {
        const float a = 0.3f * static_cast<float>(i) + 0.01f * static_cast<float>(frame);
        const float r = 3 + 0.02f * static_cast<float>(i);
        return {r * std::cos(a), 0, r * std::sin(a)};
    }
    void run(int frames) {
        for (int f = 0; f < frames; ++f) {
            ++frame;
            for (std::size_t i = 0; i < members.size(); ++i) members[i]->transform().setPosition(at(static_cast<int>(i), frame));
            w.frame();
            most = std::max(most, physics().broadphasePairCount());
        }
    }
    std::vector<GameObject*> members;
    int frame = 0;
    std::size_t most = 0;
};

TEST_F(CrowdPairsTest, AMovingCrowdOverlappingItselfTheGroundAndATriggerHasNoPairs) {
    ground();
    box("Zone", {0, 1, 0}, {10, 2, 10}, true);
    crowd(120);
    run(30);
    EXPECT_EQ(most, 0u);
}

TEST_F(CrowdPairsTest, ABodyInTheCrowdHasPairsAndOnlyItsOwn) {
    ground();
    crowd(120);
    run(5);
    ASSERT_EQ(most, 0u);
    GameObject* b = box("Crate", {3, 0.5f, 0}, {1, 1, 1});
    body(b)->useGravity = false;
    run(5);
    // The ground under it and the capsules whose boxes can reach its box (within 2.6 units),
    // not the crowd's own overlaps, which number in the hundreds.
    std::size_t near = 0, crowdOverlaps = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Vec3 p = members[i]->transform().position();
        if (glm::length(Vec2(p.x - 3, p.z)) < 2.6f) ++near;
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (glm::length(members[j]->transform().position() - p) < 1.2f) ++crowdOverlaps;
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, near + 1);
    EXPECT_GT(crowdOverlaps, 100u);
}

}  // namespace
}  // namespace ts::test
