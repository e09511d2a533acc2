// Re-planning every frame must not allocate once warm: this binary counts every operator
// new, and the test looks at the count across path queries, path hand-overs and movement.
#include "NavFixtures.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ts::test {
namespace {

TEST(NavAllocationTest, ReplanningAndMovingAllocateNothingOnceWarm) {
    TestWorld w;
    addGround(w, {0, 0, 0}, {120, 1, 120});
    for (int i = 0; i < 8; ++i) addBlock(w, {-40.f + 11 * i, 0, (i % 2 ? 15.f : -15.f)}, {3, 4, 25});
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 60; ++i) agents.push_back(addAgent(w, {-50.f + (i % 10) * 10, 0, -50.f + (i / 10) * 20}, 5));
    std::vector<NavPath> paths(agents.size());
    auto frame = [&](int f) {
        const Vec3 target{30 * std::cos(f * 0.02f), 0, 30 * std::sin(f * 0.02f)};
        for (std::size_t i = 0; i < agents.size(); ++i) {
            agents[i]->calculatePath(target, paths[i]);
            agents[i]->setPath(paths[i]);
        }
    };
    for (int f = 0; f < 30; ++f) {
        frame(f);
        w.frame();
    }
    NavMeshService& nav = w.service<NavMeshService>();
    const long before = gAllocations;
    for (int f = 30; f < 150; ++f) {
        frame(f);
        nav.phase(Phase::Navigation);  // the movement step of a frame, on its own
    }
    EXPECT_EQ(gAllocations - before, 0);
    EXPECT_EQ(nav.bakeCount(), 1);
}

}  // namespace
}  // namespace ts::test
