// The collision filter of a crowd: colliders without a body that game code moves every frame
// (an enemy's capsule) overlap each other, the ground and a trigger, yet give the broad phase
// no pairs; a body among them gets its pairs, and only a body's pairs exist. Kept apart from the
// bodies in the broad phase, the crowd is still found by every query where it stands, and
// bodies meet it whichever of the two moves, whichever came first.
#include "PhysicsFixture.h"

#include <algorithm>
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
            for (std::size_t i = 0; i < members.size(); ++i)
                members[i]->transform().setPosition(at(static_cast<int>(i), frame));
            w.frame();
            most = std::max(most, physics().broadphasePairCount());
        }
    }
    // Distance from a point to a member's capsule (its axis from y 0.6 to 0.8, radius 0.6).
    float toCapsule(const GameObject* m, const Vec3& p) const {
        const Vec3 base = m->transform().position();
        const float y = std::clamp(p.y, base.y + 0.6f, base.y + 0.8f);
        return glm::length(p - Vec3(base.x, y, base.z)) - 0.6f;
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

TEST_F(CrowdPairsTest, QueriesFindTheDriftingCrowdWhereItNowStands) {
    ground();
    GameObject* zone = box("Zone", {0, 1, 6}, {2, 2, 2}, true);
    auto* log = zone->addComponent<TriggerLog>();
    crowd(120);
    run(40);  // long enough for every member to have been re-sorted in the broad phase
    for (std::size_t i = 0; i < members.size(); i += 5) {
        const Vec3 p = members[i]->transform().position();
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast({p.x, 10, p.z}, {0, -1, 0}, 20, hit)) << "member " << i;
        EXPECT_EQ(hit.object, members[i]) << "member " << i;
        EXPECT_NEAR(hit.point.y, 1.4f, 0.01f) << "member " << i << ": the top of its capsule";
    }
    // A ray across the ring meets members nearest first, the ground not at all.
    auto across = physics().raycastAll({-20, 0.7f, 0.01f}, {1, 0, 0}, 40);
    ASSERT_GE(across.size(), 2u);
    for (std::size_t i = 1; i < across.size(); ++i) EXPECT_LE(across[i - 1].distance, across[i].distance);
    for (const auto& h : across) EXPECT_NE(h.object->name, "Ground");
    // Spheres: exactly the members whose capsules they clearly reach (a hair either side of
    // the border is left out), the ground when they reach below its top.
    struct Sphere {
        Vec3 centre;
        float radius;
    } spheres[] = {{{0, 1, 0}, 2.3f}, {{3, 0.7f, 0}, 1}, {{-4, 1, 1}, 1.5f}, {{0, 1.2f, 4.5f}, 0.3f}, {{30, 1, 0}, 2}};
    for (const auto& s : spheres) {
        auto found = physics().overlapSphere(s.centre, s.radius);
        EXPECT_EQ(std::count_if(found.begin(), found.end(), [](GameObject* o) { return o->name == "Ground"; }),
                  s.centre.y <= s.radius ? 1 : 0);
        for (GameObject* m : members) {
            const float gap = toCapsule(m, s.centre) - s.radius;
            if (std::abs(gap) < 0.02f) continue;
            EXPECT_EQ(std::find(found.begin(), found.end(), m) != found.end(), gap < 0)
                << m->name << " against the sphere at " << s.centre.x << "," << s.centre.y << "," << s.centre.z;
        }
    }
    // The trigger hears members come and go as the ring turns through it.
    EXPECT_TRUE(std::any_of(log->events.begin(), log->events.end(),
                            [](const std::string& e) { return e.starts_with("enter:Crowd"); }));
    EXPECT_TRUE(std::any_of(log->events.begin(), log->events.end(),
                            [](const std::string& e) { return e.starts_with("exit:Crowd"); }));
}

TEST_F(CrowdPairsTest, BodiesMeetACrowdMemberWhicheverMovesAndWhicheverCameFirst) {
    struct Case {
        const char* name;
        bool groundLast;   // the ground and the member join after the crate
        bool memberMoves;  // the member walks into the resting crate; else the crate is shoved into it
    } cases[] = {
        {"member walks into a crate", false, true},
        {"crate shoved into a member", false, false},
        {"member walks into a crate that was there first", true, true},
        {"crate that was there first shoved into a member", true, false},
    };
    for (const auto& c : cases) {
        test::TestWorld fresh;
        auto make = [&](const char* name, const Vec3& at) {
            GameObject* o = fresh.createObject(name);
            o->transform().setPosition(at);
            return o;
        };
        GameObject* crate = nullptr;
        auto addCrate = [&] {
            crate = make("Crate", {0, 0.5f, 0});
            crate->addComponent<BoxCollider>()->size = {1, 1, 1};
            crate->addComponent<Rigidbody>()->mass = 2;
        };
        if (c.groundLast) {
            addCrate();
            fresh.frame();
        }
        make("Ground", {0, -0.5f, 0})->addComponent<BoxCollider>()->size = {100, 1, 100};
        GameObject* member = make("Member", {-3, 0, 0});
        auto* capsule = member->addComponent<CapsuleCollider>();
        capsule->radius = 0.6f;
        capsule->height = 1.4f;
        capsule->center = {0, 0.7f, 0};
        member->transform().setPosition({-3, 0, 0.01f});  // moving geometry from now on
        if (!c.groundLast) addCrate();
        std::vector<std::string> met;
        Rigidbody* rb = crate->getComponent<Rigidbody>();
        rb->onCollision = [&](GameObject& other, const Vec3&) { met.push_back(other.name); };
        fresh.runSeconds(0.5f);
        ASSERT_NEAR(crate->transform().position().y, 0.5f, 0.02f) << c.name << ": it rests on the ground";
        for (int f = 0; f < 90; ++f) {
            if (c.memberMoves) member->transform().translate({3.f / 60, 0, 0});
            else rb->velocity = {-3, rb->velocity.y, 0};
            fresh.frame();
        }
        EXPECT_NE(std::find(met.begin(), met.end(), "Member"), met.end()) << c.name;
        // Neither passed through the other.
        EXPECT_GT(crate->transform().position().x - member->transform().position().x, 1.0f) << c.name;
        if (c.memberMoves) {
            EXPECT_GT(crate->transform().position().x, 0.5f) << c.name << ": shoved along";
        }
        EXPECT_GT(fresh.service<PhysicsWorld>().broadphasePairCount(), 0u) << c.name;
        // A member that leaves takes its pair with it.
        fresh.destroy(member);
        fresh.frame();
        EXPECT_EQ(fresh.service<PhysicsWorld>().broadphasePairCount(), 1u) << c.name << ": the ground's alone";
    }
}

}  // namespace
}  // namespace ts::test
