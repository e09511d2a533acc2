// The enemy templates under assets/: their make-up (agent, chasing, the animated child,
// the collider that shots hit with its health, the dead body), a spawned enemy chasing,
// biting, dying and leaving a body that goes, the kill counter on the real battle scene,
// the destructible structure and the waypoint flyover.
#include "EnemyWorld.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "enemies/GIzmosPath.h"
#include "enemies/MovementScript.h"
#include "enemies/Spawner.h"
#include "enemies/Warfactory.h"
#include "enemies/bodyRemoving.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

// Loads the enemy templates from the asset files and runs them in a world, so a template that lost
// a component or a reference fails here. The first test inspects the loaded objects without
// stepping a frame; the others spawn copies and step them until they bite, die, break or leave.
// Objects that may vanish are watched through Ref, which turns false once its object is destroyed,
// while raw pointers are used only as long as the object lives. Lifetimes are checked just before
// and just after they run out.
struct KindFiles {
    const char* path;
    const char* body;
};
const KindFiles kKinds[] = {{"templates/enemies/Crawler.json", "CrawlerBody"},
                            {"templates/enemies/Brute.json", "BruteBody"}};

GameObject* load(World& w, const std::string& path) { return SceneFiles(assetsRoot()).loadTemplate(w, path); }

// Counts top-level objects only; bodies and blasts are found this way because they are expected as
// roots of their own, not as children of what left them.
int rootsNamed(const World& w, const std::string& name) {
    int n = 0;
    for (auto& r : w.roots())
        if (r->name == name) ++n;
    return n;
}

TEST(EnemyTemplates, EachKindCarriesWhatChasingAndDyingNeed) {
    EnemyWorld w;
    struct Kind {
        int speed;
        float health, damage;
    };
    // Collected over the loop so that the two kinds can be compared at the end: they must differ
    // in speed, health and damage.
    std::vector<Kind> kinds;
    for (const KindFiles& kind : kKinds) {
        SCOPED_TRACE(kind.path);
        GameObject* t = load(w, kind.path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->tag, "Enemy");
        ASSERT_NE(t->getComponent<NavAgent>(), nullptr);
        auto* chase = t->getComponent<EnemyNavMeshMovement>();
        ASSERT_NE(chase, nullptr);
        // Index 2 is where the chasing code expects the animated child, so the order of children
        // in the template matters.
        GameObject* body = t->childOrNull(2);
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->getComponent<AnimationController>(), nullptr);
        // Shots hit the collider of the object that carries the health, and that object is
        // the whole enemy.
        auto* health = t->getComponent<Ai_Damaged>();
        ASSERT_NE(health, nullptr);
        auto* collider = t->getComponent<Collider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_FALSE(collider->isTrigger);
        ASSERT_TRUE(health->Dead_Dear);
        // The dead body must be a template, not an object already standing in the world; the
        // bodyRemoving checked next is what the copy needs to go away again.
        EXPECT_TRUE(health->Dead_Dear->isTemplate());
        EXPECT_NE(health->Dead_Dear->getComponent<bodyRemoving>(), nullptr);
        EXPECT_GT(chase->speed, 0);
        EXPECT_GT(health->My_Health, 0);
        EXPECT_GT(health->Damage, 0);
        kinds.push_back({chase->speed, health->My_Health, health->Damage});
    }
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_NE(kinds[0].speed, kinds[1].speed);
    EXPECT_NE(kinds[0].health, kinds[1].health);
    EXPECT_NE(kinds[0].damage, kinds[1].damage);
}

TEST(EnemyTemplates, ASpawnedEnemyChasesBitesDiesAndItsBodyGoes) {
    for (const KindFiles& kind : kKinds) {
        SCOPED_TRACE(kind.path);
        EnemyWorld w;
        // Wider than the default ground, so that the player at 50 and the spawner at -50 both
        // stand on the mesh.
        w.ground({160, 1, 40});
        GameObject* player = w.player({50, 0, 0});
        auto* spawner = w.createObject("Spawner")->addComponent<Spawner>();
        // Four units up on purpose: the height check below shows that the copy is brought down to
        // the ground.
        spawner->transform().setPosition({-50, 4, 0});
        spawner->Object.emplace_back(load(w, kind.path));
        w.frame();
        ASSERT_EQ(spawner->liveCopies().size(), 1u);
        GameObject* enemy = spawner->liveCopies().front().get();
        EXPECT_NEAR(enemy->transform().position().y, 0, 0.15f) << "on the ground";
        auto* chase = enemy->getComponent<EnemyNavMeshMovement>();
        auto* anim = enemy->child(2).getComponent<AnimationController>();

        // Walks across the mesh until it holds within the bite range, then bites.
        int frames = 0;
        // Nothing lowers the flag in this world, so it is still up when the loop ends. The cap is
        // 40 s of game time.
        while (!EnemyNavMeshMovement::ApplyDamageToPlayer && frames < 60 * 40) {
            w.frame();
            ++frames;
            // Half a second in, the enemy is still far from the player, so it must be walking.
            if (frames == 30) {
                EXPECT_TRUE(anim->getBool("Walk"));
            }
        }
        ASSERT_TRUE(EnemyNavMeshMovement::ApplyDamageToPlayer);
        EXPECT_LE(flatDistance(enemy->transform().position(), player->transform().position()), 17.f);
        EXPECT_TRUE(anim->getBool("Bite"));
        EXPECT_TRUE(w.blood().activeSelf());
        EXPECT_TRUE(chase->Player.get() == player);

        // Shot until it dies: its body stays 5 seconds.
        auto* health = enemy->getComponent<Ai_Damaged>();
        // Each hit takes Damage off My_Health, so the count is rounded up: health 50 at 25 a hit
        // takes 2, and 60 would take 3.
        const int hits = static_cast<int>(std::ceil(health->My_Health / health->Damage));
        Ref<GameObject> alive(enemy);
        for (int i = 0; i < hits; ++i) health->Get_Damage();
        // All hits fall between two frames; this frame removes the enemy and leaves its body
        // behind.
        w.frame();
        EXPECT_FALSE(alive);
        EXPECT_EQ(w.controller->Enemieskilled, 1);
        const std::string bodyName = kind.body;
        EXPECT_EQ(rootsNamed(w, bodyName), 1);
        // 4.9 s and then 5.1 s, on either side of the body's five seconds.
        w.runSeconds(4.9f);
        EXPECT_EQ(rootsNamed(w, bodyName), 1);
        w.runSeconds(0.2f);
        EXPECT_EQ(rootsNamed(w, bodyName), 0);
        EXPECT_TRUE(w.engineErrors().empty());
    }
}

TEST(EnemyTemplates, TheBattleCounterReadsThreeOfFiveAfterThreeKillsAtLevelFour) {
    GameWorld w;
    // Stored before the scene is loaded, so that the battle sets itself up for level 4 and its
    // goal of five.
    w.store().setInt(keys::Level, 4);
    w.load(Scenes::Battlefield.index);
    w.frame();
    ASSERT_TRUE(GameController::_instance);
    GameObject* brute = load(w, "templates/enemies/Brute.json");
    std::vector<Ai_Damaged*> enemies;
    for (int i = 0; i < 3; ++i)
        enemies.push_back(w.instantiate(*brute, {float(10 * i), 0, 0}, math::identity())->getComponent<Ai_Damaged>());
    w.frame();
    // No frame is stepped after the kills, so both the counter and its text must be updated by the
    // killing hit itself.
    for (auto* e : enemies)
        while (e->My_Health > 0) e->Get_Damage();
    EXPECT_EQ(GameController::_instance->Enemieskilled, 3);
    EXPECT_EQ(GameController::_instance->Enemytextfield->text, "3 / 5");
}

TEST(EnemyTemplates, TheFactoryFallsIntoABlastThatClearsAfterThreeSeconds) {
    EnemyWorld w;
    GameObject* factory = w.instantiate(*load(w, "templates/enemies/Warfactory.json"), {20, 0, 20}, math::identity());
    Ref<GameObject> standing(factory);
    GameObject* shooter = w.createObject("Shooter");
    w.frame();
    // Taken now, because the component is gone once the factory falls.
    const int hp = factory->getComponent<Warfactory>()->HP;
    DamagePack shot;
    shot.Damage = 50;
    shot.Owner = shooter;
    int shots = 0;
    while (standing && shots < 100) {
        // Sent by name, so the test also depends on the factory answering to "ApplyDamage". The
        // owner is a plain object, not the player.
        w.sendMessage(*factory, "ApplyDamage", shot);
        ++shots;
        w.frame();
    }
    EXPECT_FALSE(standing);
    // Whole-number division rounded up: an HP of 120 gives 169 / 50 = 3 shots, and 100 gives 149 /
    // 50 = 2.
    EXPECT_EQ(shots, (hp + 49) / 50);
    ASSERT_EQ(rootsNamed(w, "FactoryBlast"), 1);
    w.runSeconds(2.9f);
    EXPECT_EQ(rootsNamed(w, "FactoryBlast"), 1);
    w.runSeconds(0.2f);
    EXPECT_EQ(rootsNamed(w, "FactoryBlast"), 0);
}

TEST(EnemyTemplates, TheFlyoverFollowsItsStoredPathAndLeaves) {
    EnemyWorld w;
    GameObject* fly = w.instantiate(*load(w, "templates/enemies/Flyover.json"), {0, 0, 0}, math::identity());
    auto* path = fly->findChild("Path")->getComponent<GIzmosPath>();
    auto* drone = fly->findChild("Drone")->getComponent<MovementScript>();
    // The stored list is what the marker step would rebuild, pointing into this copy.
    std::vector<GameObject*> stored;
    // Copied as raw pointers before drawGizmos rebuilds the list; the comparison then asks for the
    // very same objects in the same order, not merely equal ones.
    for (auto& r : path->path_objs) stored.push_back(r.get());
    Gizmos g;
    path->drawGizmos(g);
    std::vector<GameObject*> drawn;
    for (auto& r : path->path_objs) drawn.push_back(r.get());
    EXPECT_EQ(stored, drawn);
    // The waypoints must be children of this copy's path; pointers left on the template's objects
    // would fail here.
    EXPECT_EQ(drawn.front()->parent(), &path->gameObject());

    Ref<GameObject> flying(&drone->gameObject());
    int frames = 0;
    int lastWaypoint = 0;
    // The drone is read only while the Ref is still true, since its pointer is no longer valid
    // after it leaves. The cap is two minutes of game time.
    while (flying && frames < 60 * 120) {
        EXPECT_GE(drone->CurrentWayPointID, lastWaypoint);
        lastWaypoint = drone->CurrentWayPointID;
        w.frame();
        ++frames;
    }
    EXPECT_FALSE(flying);
    // Read before each frame, so it holds the last waypoint seen alive, which must be the final
    // index of the path.
    EXPECT_EQ(lastWaypoint, static_cast<int>(drawn.size()) - 1);
    EXPECT_TRUE(fly->findChild("Path")) << "the path stays";
}

}  // namespace
}  // namespace ts::test
