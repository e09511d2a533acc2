// Loading a good scene: every kind of value, references of every form (resolved after every
// object exists), template references, template instances with overrides, templates placed
// inside templates, and templates staying assets that never run.
#include "Probes.h"

#include "platform/serial/SceneFiles.h"
#include "platform/serial/TemplateCache.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace serialtest {
namespace {

namespace fs = std::filesystem;
using ts::test::TestWorld;

fs::path fixtureAssets() { return fs::path(TS_SOURCE_DIR) / "tests/platform/serial/fixtures/assets"; }

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

class FullScene : public ::testing::Test {
protected:
    void SetUp() override { roots = files.loadScene(world, "scenes/Full.json"); }
    GameObject& at(const std::string& path) {
        GameObject* o = world.findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    Probe& probe() { return *at("Main").getComponent<Probe>(); }

    TestWorld world;
    SceneFiles files{fixtureAssets()};
    std::vector<GameObject*> roots;
};

TEST_F(FullScene, CreatesTheRootsInFileOrderWithTheirTransforms) {
    ASSERT_EQ(roots.size(), 4u);
    std::vector<std::string> names;
    for (auto& r : world.roots()) names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "Main", "Players", "Late"}));
    GameObject& canvas = at("Canvas");
    EXPECT_EQ(canvas.tag, "UI");
    expectVec(canvas.transform().localPosition(), 1, 2, 3);
    expectVec(canvas.transform().localEulerAngles(), 0, 90, 0);
    expectVec(canvas.transform().localScale(), 2, 2, 2);
    EXPECT_FALSE(at("Canvas/Special").activeSelf());
    EXPECT_TRUE(at("Canvas/HUD").activeInHierarchy());
    EXPECT_FALSE(at("Main").components()[1]->enabled());
}

TEST_F(FullScene, SetsEveryKindOfValue) {
    Probe& p = probe();
    EXPECT_EQ(p.Count, -3);
    EXPECT_FLOAT_EQ(p.Speed, 2.f);  // an int literal for a float
    EXPECT_TRUE(p.Armed);
    EXPECT_EQ(p.Label, "hello");
    EXPECT_EQ(p.Size, Vec2(1.5f, 2.f));
    EXPECT_EQ(p.Offset, Vec3(1, 2, 3));
    EXPECT_EQ(p.Tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_LT(math::angle(p.Facing, math::euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(p.Behaviour, Mode::Bite);
    EXPECT_EQ(p.Numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.Names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.Single.Count, 4);
    EXPECT_FLOAT_EQ(p.Single.Delay, 0.25f);
    ASSERT_EQ(p.Waves.size(), 2u);
    EXPECT_EQ(p.Waves[0].Count, 1);
    EXPECT_EQ(p.Waves[1].Count, 2);
}

TEST_F(FullScene, ResolvesEveryFormOfReference) {
    Probe& p = probe();
    EXPECT_EQ(p.Target.get(), &at("Late"));  // written before its target exists
    // "#Marker" takes the first component of that type or derived from it.
    EXPECT_EQ(p.MarkerRef.get(), at("Canvas/Special").getComponent<SpecialMarker>());
    ASSERT_EQ(p.Targets.size(), 3u);
    EXPECT_EQ(p.Targets[0].get(), &at("Canvas"));
    EXPECT_TRUE(p.Targets[1].empty());
    EXPECT_EQ(p.Targets[2].get(), &at("Canvas/HUD"));
    // An object named for a component field gives its first component the field accepts.
    ASSERT_EQ(p.Markers.size(), 3u);
    EXPECT_EQ(p.Markers[0].get(), at("Canvas/HUD").getComponent<Marker>());
    EXPECT_EQ(p.Markers[1].get(), at("Canvas/Special").getComponent<SpecialMarker>());
    // Into a template instance's copy, which exists by the time references are resolved.
    EXPECT_EQ(p.Markers[2].get(), at("Players/Tank1/Turret/Gun").getComponent<Marker>());
    EXPECT_EQ(p.Single.Spawn.get(), &at("Canvas"));
    EXPECT_TRUE(p.Waves[0].Spawn.empty());
    EXPECT_EQ(p.Waves[1].Spawn.get(), &at("Late"));
}

TEST_F(FullScene, AwakeRunsOnceAfterEveryReferenceIsSet) {
    EXPECT_EQ(Probe::awakes, 1);
    EXPECT_EQ(probe().targetAtAwake, "Late");
}

TEST_F(FullScene, TemplateReferencesPointAtTheTemplateRootLoadedOncePerWorld) {
    GameObject* enemy = probe().Prefab.get();
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->isTemplate());
    EXPECT_EQ(enemy->name, "Enemy");
    GameObject* dead = enemy->getComponent<Vehicle>()->Corpse.get();
    ASSERT_NE(dead, nullptr);
    EXPECT_TRUE(dead->isTemplate());
    EXPECT_FALSE(dead->activeSelf());  // copies of it start inactive
    // Every file is loaded once: the tank's corpse is the enemy's, and a later load reuses it.
    EXPECT_EQ(at("Players/Tank1").getComponent<Vehicle>()->Corpse.get(), dead);
    EXPECT_EQ(files.loadTemplate(world, "templates/Enemy.json"), enemy);
    EXPECT_EQ(files.loadTemplate(world, "templates/../templates/Dead.json"), dead);
    EXPECT_EQ(world.service<TemplateCache>().size(), 4u);  // Enemy, Dead, Tank, Turret
}

TEST_F(FullScene, TemplateInstancesAreCopiesWithTheFileValuesAndOverrides) {
    GameObject& tank1 = at("Players/Tank1");
    EXPECT_FALSE(tank1.isTemplate());
    EXPECT_EQ(tank1.tag, "Player");                          // from the template
    expectVec(tank1.transform().localPosition(), 10, 0, 0);  // given here
    EXPECT_FLOAT_EQ(tank1.getComponent<Vehicle>()->Speed, 6.f);
    EXPECT_FLOAT_EQ(at("Players/Tank1/Turret/Gun").getComponent<Launcher>()->FireRate, 0.2f);
    expectVec(at("Players/Tank1/Turret").transform().localPosition(), 0, 1, 0);

    // The second instance keeps the template root's name and values, and is inactive.
    GameObject& tank2 = *tank1.parent()->children()[1];
    EXPECT_EQ(tank2.name, "Tank");
    EXPECT_FALSE(tank2.activeSelf());
    EXPECT_FLOAT_EQ(tank2.getComponent<Vehicle>()->Speed, 3.f);
    // The override written in Tank.json on its turret applies to every copy.
    EXPECT_FLOAT_EQ(tank2.findChild("Turret")->findChild("Gun")->getComponent<Launcher>()->FireRate, 0.5f);
}

TEST_F(FullScene, ReferencesInsideATemplatePointIntoEachCopy) {
    GameObject* tpl = files.loadTemplate(world, "templates/Tank.json");
    GameObject& tplTurret = *tpl->findChild("Turret");
    Launcher& tplGun = *tplTurret.findChild("Gun")->getComponent<Launcher>();
    // In the template itself: relative to the placed turret's root.
    EXPECT_EQ(tplGun.Owner.get(), &tplTurret);
    EXPECT_EQ(tplGun.Muzzle.get(), tplTurret.findChild("Gun")->getComponent<Marker>());
    EXPECT_EQ(tpl->getComponent<Vehicle>()->Body.get(), tpl->findChild("Body"));

    for (GameObject* tank : {&at("Players/Tank1"), at("Players").children()[1].get()}) {
        SCOPED_TRACE(tank->name);
        GameObject& turret = *tank->findChild("Turret");
        Launcher& gun = *turret.findChild("Gun")->getComponent<Launcher>();
        EXPECT_EQ(gun.Owner.get(), &turret);
        EXPECT_EQ(gun.Muzzle.get(), turret.findChild("Gun")->getComponent<Marker>());
        EXPECT_EQ(tank->getComponent<Vehicle>()->Body.get(), tank->findChild("Body"));
    }
}

TEST_F(FullScene, TemplatesNeverRunAndAreNotFoundInTheScene) {
    // Only the active tank copy's launcher woke; neither template nor the inactive copy did.
    EXPECT_EQ(Launcher::awakes, 1);
    EXPECT_EQ(world.findWithTag("Player"), &at("Players/Tank1"));
    EXPECT_EQ(world.findWithTag("Enemy"), nullptr);
    for (auto& r : world.roots()) EXPECT_FALSE(r->isTemplate()) << r->name;
    world.runFrames(2);
    EXPECT_EQ(Launcher::awakes, 1);
}

TEST(SceneLoader, ATemplateCanBeAnotherTemplateWithOverrides) {
    TestWorld world;
    SceneFiles files(fixtureAssets());
    GameObject* heavy = files.loadTemplate(world, "templates/HeavyTank.json");
    GameObject* tank = files.loadTemplate(world, "templates/Tank.json");
    ASSERT_NE(heavy, tank);
    EXPECT_TRUE(heavy->isTemplate());
    EXPECT_EQ(heavy->name, "HeavyTank");
    EXPECT_EQ(heavy->tag, "Player");
    Vehicle& v = *heavy->getComponent<Vehicle>();
    EXPECT_FLOAT_EQ(v.Speed, 1.f);
    EXPECT_EQ(v.Body.get(), heavy->findChild("Turret"));  // the override's path is relative to this root
    Launcher& gun = *heavy->findChild("Turret")->findChild("Gun")->getComponent<Launcher>();
    EXPECT_FLOAT_EQ(gun.FireRate, 0.5f);
    EXPECT_EQ(gun.Owner.get(), heavy->findChild("Turret"));
    EXPECT_FLOAT_EQ(tank->getComponent<Vehicle>()->Speed, 3.f);  // the base is untouched
    EXPECT_EQ(Launcher::awakes, 0);
}

TEST(SceneLoader, ReferencesNameTheFilesOwnObjectsNotThoseAlreadyInTheWorld) {
    TestWorld world;
    GameObject* older = world.createObject("Late");
    SceneFiles(fixtureAssets()).loadScene(world, "scenes/Full.json");
    Probe& p = *world.findObjectOfType<Probe>();
    ASSERT_NE(p.Target.get(), nullptr);
    EXPECT_NE(p.Target.get(), older);
    EXPECT_EQ(p.Target->name, "Late");
}

TEST(SceneLoader, LoadsThroughTheWorldBuildListAndKeepsTemplatesAcrossLoads) {
    TestWorld world;
    world.setBuildList({{"Full", "scenes/Full.json"}});
    world.setSceneLoader(makeSceneLoader(fixtureAssets()));
    world.loadSceneNow(0);
    EXPECT_EQ(Probe::awakes, 1);
    GameObject* enemy = world.findByPath("Main")->getComponent<Probe>()->Prefab.get();

    world.loadScene(0);
    world.frame();
    EXPECT_EQ(Probe::alive, 1);  // the old scene's probe is gone, the new one woke
    EXPECT_EQ(Probe::awakes, 2);
    EXPECT_EQ(world.findByPath("Main")->getComponent<Probe>()->Prefab.get(), enemy);
}

}  // namespace
}  // namespace serialtest
