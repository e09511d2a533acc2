// The battlefield's content as the real loader builds it: each environment's obstacles cut out
// of the navigation mesh with the spawn areas still reachable around them, spawners over bare
// ground, start positions and spawn areas kept clear, the walls closing the field, and the
// canvas laid out top-down (titles above buttons, HUD blocks apart and on screen).
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "enemies/Spawner.h"
#include "platform/nav/NavMeshService.h"
#include "platform/nav/NavObstacle.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Layout.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

// A nav obstacle's footprint on the ground: an oriented rectangle in x-z.
struct Footprint {
    Vec2 centre;
    Vec2 u, v;  // unit axes
    float hu = 0, hv = 0;
    std::string owner;

    Vec2 local(Vec2 p) const { return {glm::dot(p - centre, u), glm::dot(p - centre, v)}; }
    bool contains(Vec2 p, float grow = 0) const {
        Vec2 l = local(p);
        return std::fabs(l.x) < hu + grow && std::fabs(l.y) < hv + grow;
    }
    // Whether the segment a-b passes through the rectangle grown by `grow` (slab test).
    bool crosses(Vec2 a, Vec2 b, float grow = 0) const {
        Vec2 la = local(a), d = local(b) - la;
        float t0 = 0, t1 = 1;
        const float lo[2] = {-hu - grow, -hv - grow}, hi[2] = {hu + grow, hv + grow};
        for (int k = 0; k < 2; ++k) {
            if (std::fabs(d[k]) < 1e-6f) {
                if (la[k] <= lo[k] || la[k] >= hi[k]) return false;
                continue;
            }
            float e0 = (lo[k] - la[k]) / d[k], e1 = (hi[k] - la[k]) / d[k];
            if (e0 > e1) std::swap(e0, e1);
            t0 = std::max(t0, e0);
            t1 = std::min(t1, e1);
            if (t0 >= t1) return false;
        }
        return true;
    }
    std::vector<Vec2> corners() const {
        return {centre + u * hu + v * hv, centre + u * hu - v * hv, centre - u * hu + v * hv, centre - u * hu - v * hv};
    }
    // Distance from a point to the rectangle (0 inside).
    float distance(Vec2 p) const {
        Vec2 l = local(p);
        return glm::length(Vec2(std::max(std::fabs(l.x) - hu, 0.f), std::max(std::fabs(l.y) - hv, 0.f)));
    }
};

Vec2 xz(const Vec3& p) { return {p.x, p.z}; }

Footprint footprintOf(const NavObstacle& o) {
    const Transform& t = o.transform();
    const Vec3 scale = t.lossyScale();
    const Vec3 right = t.rotation() * math::kRight, forward = t.rotation() * math::kForward;
    Footprint f;
    f.centre = xz(t.position() + t.rotation() * (scale * o.center));
    f.u = glm::normalize(xz(right));
    f.v = glm::normalize(xz(forward));
    f.hu = std::fabs(scale.x * o.size.x) * 0.5f;
    f.hv = std::fabs(scale.z * o.size.z) * 0.5f;
    f.owner = o.gameObject().path();
    return f;
}

// Inactive ones included: where an environment's obstacles stand whether it is shown or not.
std::vector<Footprint> footprintsUnder(const GameObject& root) {
    std::vector<Footprint> out;
    for (NavObstacle* o : root.getComponentsInChildren<NavObstacle>(true)) out.push_back(footprintOf(*o));
    return out;
}

bool under(const GameObject* o, const GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

struct Battlefield : ::testing::Test {
    GameWorld w;
    GameController* gc = nullptr;

    void SetUp() override {
        w.load(kBattle);
        w.frame();  // the battle's set-up picks an environment; each test then picks its own
        gc = GameController::_instance.get();
        ASSERT_TRUE(gc);
        ASSERT_EQ(gc->Environments.size(), 3u);
    }
    void onlyEnvironment(int index) {
        for (std::size_t i = 0; i < gc->Environments.size(); ++i)
            gc->Environments[i]->setActive(static_cast<int>(i) == index);
        w.frame();  // colliders of the newly active objects join the physics world
    }
    std::vector<Spawner*> spawners() const {
        std::vector<Spawner*> out;
        for (auto& group : gc->Enemyspawner)
            for (auto& child : group->children())
                if (auto* s = child->getComponent<Spawner>()) out.push_back(s);
        return out;
    }
    // The whole-unit spots a spawner can pick, as its spawn step draws them.
    static std::vector<Vec3> spawnSpots(const Spawner& s) {
        const Vec3 scale = s.transform().localScale();
        const int hx = static_cast<int>(std::fabs(scale.x) * 0.5f), hz = static_cast<int>(std::fabs(scale.z) * 0.5f);
        std::vector<Vec3> out;
        for (int dx = hx > 0 ? -hx : 0; dx <= (hx > 0 ? hx - 1 : 0); ++dx)
            for (int dz = hz > 0 ? -hz : 0; dz <= (hz > 0 ? hz - 1 : 0); ++dz)
                out.push_back(s.transform().position() + Vec3(dx, 0, dz));
        return out;
    }
    std::vector<Vec3> starts() const {
        std::vector<Vec3> out;
        for (auto& p : gc->playerpos) out.push_back(p->transform().position());
        return out;
    }
    std::string environmentName(int i) const { return gc->Environments[static_cast<std::size_t>(i)]->name; }
};

}  // namespace

TEST_F(Battlefield, EachEnvironmentsObstaclesAreCutOutOfTheNavigationMeshAndPathsGoAround) {
    NavMeshService& nav = w.service<NavMeshService>();
    for (int env = 0; env < 3; ++env) {
        SCOPED_TRACE(environmentName(env));
        GameObject& root = *gc->Environments[static_cast<std::size_t>(env)];
        const std::vector<Footprint> feet = footprintsUnder(root);
        ASSERT_GE(feet.size(), 10u);
        // Whatever blocks a body also blocks a path: no collider without its footprint.
        for (BoxCollider* c : root.getComponentsInChildren<BoxCollider>(true))
            EXPECT_TRUE(c->gameObject().getComponent<NavObstacle>()) << c->gameObject().path();

        // With no environment the ground under each obstacle's centre is walkable...
        onlyEnvironment(-1);
        int walkableBefore = 0;
        for (const Footprint& f : feet) {
            Vec3 on;
            if (nav.samplePosition({f.centre.x, 0, f.centre.y}, on) && f.contains(xz(on))) ++walkableBefore;
        }
        EXPECT_EQ(walkableBefore, static_cast<int>(feet.size()));

        // ...and with the environment active no point of the mesh lies inside a footprint.
        onlyEnvironment(env);
        for (const Footprint& f : feet) {
            Vec3 on;
            if (nav.samplePosition({f.centre.x, 0, f.centre.y}, on)) {
                EXPECT_FALSE(f.contains(xz(on))) << f.owner << " at " << f.centre.x << ", " << f.centre.y;
            }
        }

        // Every spawner's area can be reached from every start position, around the obstacles.
        int detours = 0;
        for (const Vec3& start : starts()) {
            for (Spawner* s : spawners()) {
                const Vec3 target{s->transform().position().x, 0, s->transform().position().z};
                NavPath path;
                ASSERT_TRUE(nav.findPath(start, target, path)) << s->gameObject().path();
                EXPECT_EQ(path.status, NavPathStatus::Complete) << s->gameObject().path();
                EXPECT_LT(glm::length(xz(path.corners.back()) - xz(target)), 0.5f) << s->gameObject().path();
                bool blocked = false;
                for (const Footprint& f : feet) blocked |= f.crosses(xz(start), xz(target));
                if (blocked) {
                    ++detours;
                    EXPECT_GE(path.corners.size(), 3u) << s->gameObject().path();
                }
                for (std::size_t i = 1; i < path.corners.size(); ++i)
                    for (const Footprint& f : feet)
                        EXPECT_FALSE(f.crosses(xz(path.corners[i - 1]), xz(path.corners[i])))
                            << s->gameObject().path() << " leg " << i << " through " << f.owner;
            }
        }
        // Some straight lines are blocked, so the paths above really had to go around.
        EXPECT_GE(detours, 4);
    }
}

TEST_F(Battlefield, EverySpawnSpotOfEverySpawnerLandsOnTheGroundInEachEnvironment) {
    GameObject* ground = w.findByPath("Ground");
    ASSERT_TRUE(ground);
    std::vector<Spawner*> all = spawners();
    ASSERT_EQ(all.size(), 12u);
    for (int env = 0; env < 3; ++env) {
        SCOPED_TRACE(environmentName(env));
        onlyEnvironment(env);
        PhysicsWorld& physics = w.service<PhysicsWorld>();
        for (Spawner* s : all) {
            // Above the ground, so the ray down starts over it.
            EXPECT_GT(s->transform().position().y, 0.5f) << s->gameObject().path();
            EXPECT_FALSE(s->Object.empty()) << s->gameObject().path();
            for (const Vec3& spot : spawnSpots(*s)) {
                RaycastHit hit;
                ASSERT_TRUE(physics.raycast(spot, Vec3(0, -1, 0), 100, hit)) << s->gameObject().path();
                EXPECT_EQ(hit.object, ground) << s->gameObject().path() << " at " << spot.x << ", " << spot.z
                                              << " lands on " << hit.object->path();
                const Vec3 landed = s->DetectGround(spot);
                EXPECT_NEAR(landed.y, s->Offset.y, 1e-3f) << s->gameObject().path();
            }
        }
    }
}

TEST_F(Battlefield, NoObstacleStandsOnAStartPositionOrASpawnArea) {
    constexpr float kStartClearance = 10;  // a vehicle, turning on the spot, and its first shots
    constexpr float kAreaMargin = 1.5f;    // the widest enemy's radius and a little more
    GameObject* structures = w.findByPath("Structures");
    ASSERT_TRUE(structures);
    for (int env = 0; env < 3; ++env) {
        SCOPED_TRACE(environmentName(env));
        onlyEnvironment(env);
        GameObject& root = *gc->Environments[static_cast<std::size_t>(env)];
        std::vector<Footprint> feet = footprintsUnder(root);
        // The structures stand on open ground, clear of the environment's obstacles.
        const std::vector<Footprint> built = footprintsUnder(*structures);
        ASSERT_FALSE(built.empty());
        for (const Footprint& b : built)
            for (const Footprint& f : feet) {
                bool touching = f.contains(b.centre) || b.contains(f.centre);
                for (Vec2 c : b.corners()) touching |= f.contains(c);
                for (Vec2 c : f.corners()) touching |= b.contains(c);
                EXPECT_FALSE(touching) << b.owner << " and " << f.owner;
            }
        feet.insert(feet.end(), built.begin(), built.end());
        PhysicsWorld& physics = w.service<PhysicsWorld>();
        for (const Vec3& start : starts()) {
            for (const Footprint& f : feet) EXPECT_GE(f.distance(xz(start)), kStartClearance) << f.owner;
            for (GameObject* o : physics.overlapSphere(start + Vec3(0, 1.5f, 0), kStartClearance))
                EXPECT_FALSE(under(o, root) || under(o, *structures)) << o->path() << " touches a start position";
        }
        for (Spawner* s : spawners()) {
            for (const Vec3& spot : spawnSpots(*s))
                for (const Footprint& f : feet)
                    EXPECT_GE(f.distance(xz(spot)), kAreaMargin) << s->gameObject().path() << " and " << f.owner;
        }
    }
}

TEST_F(Battlefield, WallsCloseTheFieldForBodiesAndForTheNavigationMesh) {
    GameObject* walls = w.findByPath("Walls");
    ASSERT_TRUE(walls);
    for (NavObstacle* o : walls->getComponentsInChildren<NavObstacle>())
        EXPECT_TRUE(o->gameObject().getComponentInChildren<MeshRenderer>()) << o->gameObject().path();
    PhysicsWorld& physics = w.service<PhysicsWorld>();
    NavMeshService& nav = w.service<NavMeshService>();
    onlyEnvironment(-1);
    // From the middle, every way out at vehicle height runs into a wall at the edge (past
    // whatever stands on the field) and nothing solid lies beyond it.
    for (int k = 0; k < 32; ++k) {
        const float a = static_cast<float>(k) * 2 * 3.14159265f / 32;
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        bool walled = false;
        for (const RaycastHit& hit : physics.raycastAll({0, 1, 0}, dir, 400)) {
            const float reach = std::max(std::fabs(hit.point.x), std::fabs(hit.point.z));
            EXPECT_LT(reach, 101.f) << "direction " << k << " hits " << hit.object->path() << " outside";
            walled |= under(hit.object, *walls) && reach > 97.f;
        }
        EXPECT_TRUE(walled) << "direction " << k;
    }
    // A path to the very edge stops at the walls' inner side.
    for (const Vec3& edge : {Vec3(99.9f, 0, 0), Vec3(0, 0, -99.9f), Vec3(-99.9f, 0, 50)}) {
        NavPath path;
        if (!nav.findPath({0, 0, 0}, edge, path)) continue;  // nowhere near the mesh: as good
        EXPECT_LT(std::max(std::fabs(path.corners.back().x), std::fabs(path.corners.back().z)), 98.5f);
    }
}

// ---- the canvas, y growing downwards

namespace {

Rect rectOf(const GameWorld& w, const std::string& path, Vec2 screen) {
    GameObject* o = w.findByPath(path);
    EXPECT_TRUE(o) << path;
    if (!o) return {};
    auto r = screenRect(*o, screen);
    EXPECT_TRUE(r) << path;
    return r.value_or(Rect{});
}

bool apart(const Rect& a, const Rect& b) {
    return a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y <= b.min.y || b.max().y <= a.min.y;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.min.x >= outer.min.x - 0.5f && inner.min.y >= outer.min.y - 0.5f &&
           inner.max().x <= outer.max().x + 0.5f && inner.max().y <= outer.max().y + 0.5f;
}

const Vec2 kScreens[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {2560, 1080}, {800, 600}, {540, 960}};

}  // namespace

TEST_F(Battlefield, PanelsReadFromTheTopDownTitleFirstThenButtons) {
    // Each panel's rows from the top of the screen down; the widgets of one row sit side by side.
    const std::vector<std::vector<std::vector<std::string>>> panels = {
        {{"StartPanel/Objective"}, {"StartPanel/Goal"}, {"StartPanel/Startbtn"}},
        {{"PausePanel/Title"}, {"PausePanel/Resume"}, {"PausePanel/Controls"}, {"PausePanel/MainMenu"}},
        {{"FailPanel/Title"}, {"FailPanel/Summary"}, {"FailPanel/Retry", "FailPanel/MainMenu"}},
        {{"CompletePanel/Title"}, {"CompletePanel/Summary"}, {"CompletePanel/Next", "CompletePanel/MainMenu"}},
        {{"RevivePanel/Title"}, {"RevivePanel/WatchVideo", "RevivePanel/SkipVideo"}, {"RevivePanel/VideoError"}},
    };
    for (Vec2 screen : kScreens) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        const Rect whole{{0, 0}, screen};
        for (const auto& rows : panels) {
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (std::size_t i = 0; i < rows[r].size(); ++i) {
                    const Rect a = rectOf(w, "Canvas/" + rows[r][i], screen);
                    EXPECT_TRUE(inside(a, whole)) << rows[r][i];
                    for (std::size_t j = i + 1; j < rows[r].size(); ++j)
                        EXPECT_TRUE(apart(a, rectOf(w, "Canvas/" + rows[r][j], screen)))
                            << rows[r][i] << " / " << rows[r][j];
                    if (r + 1 == rows.size()) continue;
                    for (const std::string& below : rows[r + 1]) {
                        EXPECT_LE(a.max().y, rectOf(w, "Canvas/" + below, screen).min.y + 0.5f)
                            << rows[r][i] << " should sit above " << below;
                    }
                }
            }
        }
        // Titles stand in the upper part of the screen.
        EXPECT_LT(rectOf(w, "Canvas/RevivePanel/Title", screen).center().y, screen.y / 2);
        EXPECT_LT(rectOf(w, "Canvas/CompletePanel/Title", screen).center().y, screen.y / 3);
    }
}

TEST_F(Battlefield, HudBlocksStayOnScreenApartFromEachOtherAndFromTheRadar) {
    const RadarDisplay& radar = *gc->Map;
    const std::vector<std::string> blocks = {"HUD/KillCounter", "HUD/Timer",      "HUD/Goal",
                                             "HUD/PauseButton", "HUD/StatusBack", "HUD/Sight"};
    const std::vector<std::string> status = {"HUD/Armour", "HUD/Ammo", "HUD/Reload", "HUD/Health"};
    for (Vec2 screen : kScreens) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        const Rect whole{{0, 0}, screen};
        // The radar is drawn for a 720-pixel short side and scaled with it.
        const float k = std::min(screen.x, screen.y) / 720.f;
        const Rect radarRect{(radar.screenPosition - Vec2(radar.screenRadius)) * k, Vec2(2 * radar.screenRadius) * k};
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Rect a = rectOf(w, "Canvas/" + blocks[i], screen);
            EXPECT_TRUE(inside(a, whole)) << blocks[i];
            EXPECT_TRUE(apart(a, radarRect)) << blocks[i] << " under the radar";
            for (std::size_t j = i + 1; j < blocks.size(); ++j)
                EXPECT_TRUE(apart(a, rectOf(w, "Canvas/" + blocks[j], screen))) << blocks[i] << " / " << blocks[j];
        }
        // The vehicle's state reads top-down inside its backing: armour, ammunition, reload, health.
        const Rect back = rectOf(w, "Canvas/HUD/StatusBack", screen);
        for (std::size_t i = 0; i < status.size(); ++i) {
            const Rect a = rectOf(w, "Canvas/" + status[i], screen);
            EXPECT_TRUE(inside(a, back)) << status[i];
            if (i + 1 == status.size()) continue;
            EXPECT_LE(a.max().y, rectOf(w, "Canvas/" + status[i + 1], screen).min.y + 0.5f) << status[i];
        }
        // Kills and time at the top, the vehicle's state at the bottom.
        EXPECT_LT(rectOf(w, "Canvas/HUD/KillCounter", screen).max().y, screen.y / 4);
        EXPECT_LT(rectOf(w, "Canvas/HUD/Timer", screen).max().y, screen.y / 4);
        EXPECT_GT(back.min.y, screen.y / 2);
        // The first-person fire button keeps clear of the state block and of the screen's edge.
        const Rect fire = rectOf(w, "Canvas/Vehicle2Panel/FireButton", screen);
        EXPECT_TRUE(inside(fire, whole));
        EXPECT_TRUE(apart(fire, back));
    }
}
