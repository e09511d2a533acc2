// Small navigation fixtures built in code: a test's world, flat ground, box obstacles
// standing on it (the wall most tests go around), agents, and the checks the navigation
// tests share.
#pragma once

#include "platform/nav/Navigation.h"
#include "support/LogLines.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ts::test {

// A test's world and its navigation service.
class NavFixture : public ::testing::Test {
protected:
    NavMeshService& nav() { return w.service<NavMeshService>(); }
    TestWorld w;
};

// The wall most path and movement tests go around: standing at the origin, 2 across, 4 high
// and 20 long (along z).
inline const Vec3 kWallFoot{0, 0, 0};
inline const Vec3 kWallSize{2, 4, 20};

// Ground whose top face is at `top`, `size` across (x, thickness, z).
inline NavSurface* addGround(TestWorld& w, const Vec3& top, const Vec3& size, const std::string& name = "Ground") {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(top);
    auto* s = o->addComponent<NavSurface>();
    s->center = Vec3(0, -size.y / 2, 0);
    s->size = size;
    return s;
}

// A box standing on the ground at `foot` (the middle of its base).
inline NavObstacle* addBlock(TestWorld& w, const Vec3& foot, const Vec3& size, const std::string& name = "Block") {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(foot);
    auto* b = o->addComponent<NavObstacle>();
    b->center = Vec3(0, size.y / 2, 0);
    b->size = size;
    return b;
}

inline NavAgent* addAgent(TestWorld& w, const Vec3& at, float speed, const std::string& name = "Agent") {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(at);
    auto* a = o->addComponent<NavAgent>();
    a->setSpeed(speed);
    return a;
}

// Whether `p` lies inside the footprint of an axis-aligned box centred (in x, z) at `c`.
inline bool inFootprint(const Vec3& p, const Vec3& c, const Vec3& size) {
    return std::abs(p.x - c.x) < size.x / 2 && std::abs(p.z - c.z) < size.z / 2;
}

// Whether any point of the path's segments crosses that footprint.
inline bool pathCrosses(const NavPath& path, const Vec3& c, const Vec3& size) {
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        for (int s = 0; s <= 100; ++s)
            if (inFootprint(glm::mix(path.corners[i - 1], path.corners[i], s / 100.f), c, size)) return true;
    return false;
}

inline float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

inline int bakeLines(TestWorld& w) {
    return static_cast<int>(linesStartingWith(w.log(), "Navigation mesh baked: ").size());
}

}  // namespace ts::test
