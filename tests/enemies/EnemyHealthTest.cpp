// Enemy health and clean-up: hits and the death inside the lethal hit (body, kill, counter,
// removal), hits ignored once dead, the upright body, enemies that cannot die, the
// destructible structure on the damage base, the dead body's removal and LifeTime.
#include "EnemyWorld.h"
#include "enemies/LifeTime.h"
#include "enemies/Warfactory.h"
#include "enemies/bodyRemoving.h"

#include "platform/anim/AnimationController.h"
#include "platform/render/Effects.h"

#include <gtest/gtest.h>

#include <climits>

namespace ts::test {
namespace {

// Hits its target a number of times within one update, as a burst of shots in one frame.
class Burst : public Component {
    TS_COMPONENT(Burst)
public:
    Ref<Ai_Damaged> target;
    int shots = 0;
    void update() override {
        // Counts shots down to 0, so a burst goes off once and the component stays idle until
        // shots is set again.
        for (; shots > 0; --shots) target->Get_Damage();
    }
};
TS_REGISTER(Burst, Component) {}

// Counts the "OnDead" messages its object receives.
class DeathProbe : public Component {
    TS_COMPONENT(DeathProbe)
public:
    int deaths = 0;
    void OnDead() { ++deaths; }
};
TS_REGISTER(DeathProbe, Component) { ops("OnDead", &DeathProbe::OnDead); }

class EnemyHealth : public ::testing::Test {
protected:
    // The dead-body template: a template object carrying bodyRemoving.
    GameObject* bodyTemplate() {
        // Made on first use and then shared by all enemies of one test. It is left inactive so
        // that a test can see that the copy comes out active.
        if (!body_) {
            body_ = w.createTemplateObject("DeadBody");
            body_->setActive(false);
            body_->addComponent<bodyRemoving>();
        }
        return body_;
    }
    Ai_Damaged* enemy(float health, float damage, const Vec3& at = {3, 0, 4}) {
        GameObject* o = w.createObject("Enemy");
        o->transform().setPosition(at);
        auto* h = o->addComponent<Ai_Damaged>();
        h->My_Health = health;
        h->Damage = damage;
        h->Dead_Dear = bodyTemplate();
        return h;
    }
    // Counts copies only: the template bears the same name but is not among the roots, so 0 means
    // that nobody has left a body.
    int bodies() const {
        int n = 0;
        for (auto& r : w.roots())
            if (r->name == "DeadBody") ++n;
        return n;
    }
    // The mark is a log size noted earlier. The cast is there because log() needs a world that is
    // not const, and the log is only read.
    std::vector<std::string> logSince(std::size_t mark) const { return const_cast<EnemyWorld&>(w).log().since(mark); }

    EnemyWorld w;
    GameObject* body_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(EnemyHealth, TheFourthHitKillsAtTwentyFiveAndAtThirtyDamage) {
    struct Case {
        float damage;
        float healthAfterDeath;
    };
    // At 25 the health runs 75, 50, 25, 0, and at 30 it runs 70, 40, 10, -20. Reaching 0 is
    // already lethal, and the remainder is not clamped.
    for (Case c : {Case{25, 0}, Case{30, -20}}) {
        EnemyWorld g;
        GameObject* tpl = g.createTemplateObject("DeadBody");
        GameObject* o = g.createObject("Enemy");
        auto* h = o->addComponent<Ai_Damaged>();
        h->My_Health = 100;
        h->Damage = c.damage;
        h->Dead_Dear = tpl;
        g.frame();
        SCOPED_TRACE(c.damage);
        for (int hit = 1; hit <= 3; ++hit) {
            std::size_t mark = g.log().size();
            h->Get_Damage();
            g.frame();
            EXPECT_EQ(g.log().since(mark), (Lines{" 1", " 2"})) << "hit " << hit;
            EXPECT_FLOAT_EQ(h->My_Health, 100 - hit * c.damage);
        }
        ASSERT_TRUE(Ref<GameObject>(o));
        EXPECT_EQ(g.controller->Enemieskilled, 0);
        std::size_t mark = g.log().size();
        // Taken before the lethal hit, because a Ref turns false once its object is removed, which
        // the raw pointer cannot show.
        Ref<GameObject> enemy(o);
        h->Get_Damage();
        // Read before another frame runs, so the third line, the kill and the counter must all
        // come from inside Get_Damage().
        EXPECT_EQ(g.log().since(mark), (Lines{" 1", " 2", " 3"}));
        EXPECT_FLOAT_EQ(h->My_Health, c.healthAfterDeath);
        EXPECT_EQ(g.controller->Enemieskilled, 1);
        EXPECT_EQ(g.counter->text, "1 / 1");
        EXPECT_TRUE(enemy) << "removed at the end of the frame, not inside the hit";
        g.frame();
        EXPECT_FALSE(enemy);
    }
}

TEST_F(EnemyHealth, TwoHitsInOneFrameCountOneKill) {
    auto* h = enemy(25, 25);
    Ref<GameObject> target(&h->gameObject());
    auto* gun = w.createObject("Gun")->addComponent<Burst>();
    gun->target = h;
    w.frame();
    std::size_t mark = w.log().size();
    gun->shots = 2;
    w.frame();
    // The first hit takes 25 to 0 and logs three lines. The second still finds the object, since
    // removal waits for the end of the frame, but stops after " 1" and so adds no kill or body.
    EXPECT_EQ(logSince(mark), (Lines{" 1", " 2", " 3", " 1"}));
    EXPECT_EQ(w.controller->Enemieskilled, 1);
    EXPECT_EQ(bodies(), 1);
    EXPECT_FALSE(target);
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(EnemyHealth, TheCounterReadsKillsOverTheTarget) {
    w.controller->levelselected = 4;
    for (int i = 0; i < 3; ++i) enemy(10, 10, {float(i), 0, 0});
    w.frame();
    // Killing while walking the list works because dead enemies stay in the world until the frame
    // ends.
    for (auto* h : w.findObjectsOfType<Ai_Damaged>()) h->Get_Damage();
    EXPECT_EQ(w.controller->Enemieskilled, 3);
    EXPECT_EQ(w.counter->text, "3 / 5");
}

TEST_F(EnemyHealth, TheKillCountStopsAtTheLargestInteger) {
    // One more kill must leave the count where it is, since adding to INT_MAX would be signed
    // overflow, which C++ leaves undefined.
    w.controller->Enemieskilled = INT_MAX;
    enemy(1, 1)->Get_Damage();
    EXPECT_EQ(w.controller->Enemieskilled, INT_MAX);
    EXPECT_EQ(w.counter->text, std::to_string(INT_MAX) + " / 1");
}

TEST_F(EnemyHealth, TheDeadBodyStandsUprightWhereTheEnemyDied) {
    auto* h = enemy(10, 10, {7, 1.5f, -3});
    // Turned about all three axes, because the body must drop the heading of 135 degrees as well
    // as the tilt.
    h->transform().setEulerAngles({20, 135, 10});
    w.frame();
    h->Get_Damage();
    GameObject* copy = nullptr;
    for (auto& r : w.roots())
        if (r->name == "DeadBody") copy = r.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeSelf()) << "the template was activated before the copy";
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->transform().position(), Vec3(7, 1.5f, -3));
    EXPECT_LT(math::angle(copy->transform().rotation(), math::identity()), 1e-3f);
}

TEST_F(EnemyHealth, EnemiesThatCannotDie) {
    // Starting health at 0 or below: every hit logs " 1" only. Damage 0 or below: the health
    // never falls to 0.
    struct Case {
        float health, damage;
        Lines perHit;
    };
    for (const Case& c :
         {Case{0, 25, {" 1"}}, Case{-5, 25, {" 1"}}, Case{100, 0, {" 1", " 2"}}, Case{100, -10, {" 1", " 2"}}}) {
        auto* h = enemy(c.health, c.damage);
        Ref<GameObject> o(&h->gameObject());
        for (int i = 0; i < 10; ++i) {
            std::size_t mark = w.log().size();
            h->Get_Damage();
            EXPECT_EQ(logSince(mark), c.perHit) << c.health << " " << c.damage;
        }
        // The flag goes up even for hits that stop at the first log line and leave the health
        // alone.
        EXPECT_TRUE(h->Im_Hit);
        w.frame();
        EXPECT_TRUE(o);
        EXPECT_EQ(w.controller->Enemieskilled, 0);
        EXPECT_EQ(bodies(), 0);
        // The frame after destroy() completes the removal, so the next case starts without this
        // enemy.
        w.destroy(o.get());
        w.frame();
    }
}

TEST_F(EnemyHealth, TheDeadBodyIsRemovedFiveSecondsAfterItAppears) {
    auto* h = enemy(10, 10);
    w.frame();
    h->Get_Damage();
    w.frame();
    ASSERT_EQ(bodies(), 1);
    // Read after the frame in which the body appeared, hence a tolerance of two frames. The limit
    // of 6 seconds ends the loop should the body never go.
    const double born = w.time().time;
    while (bodies() == 1 && w.time().time < born + 6) w.frame();
    EXPECT_EQ(bodies(), 0);
    EXPECT_NEAR(w.time().time - born, 5.0, 2.0 / 60);
}

TEST_F(EnemyHealth, TheDeadBodyWaitsWhileTheGameStandsStill) {
    auto* h = enemy(10, 10);
    w.frame();
    h->Get_Damage();
    w.frame();
    w.runSeconds(3);
    // The 10 seconds at scale 0 must not count: 3 seconds before and 2.1 after make 5.1, just past
    // the body's 5.
    w.time().timeScale = 0;
    w.runSeconds(10);
    EXPECT_EQ(bodies(), 1);
    w.time().timeScale = 1;
    w.runSeconds(2.1f);
    EXPECT_EQ(bodies(), 0);
}

TEST_F(EnemyHealth, LifeTimeRemovesItsObjectAfterItsSetting) {
    struct Case {
        float lifetime;
        bool useDefault;
    };
    for (Case c : {Case{3.0f, true}, Case{0.5f, false}}) {
        EnemyWorld g;
        GameObject* o = g.createObject("Smoke");
        auto* life = o->addComponent<LifeTime>();
        // The first case leaves the member untouched, so the next check pins the default of 3
        // seconds.
        if (!c.useDefault) life->Lifetime = c.lifetime;
        EXPECT_FLOAT_EQ(life->Lifetime, c.lifetime);
        Ref<GameObject> ref(o);
        g.frame();  // starts here
        // The countdown begins in the first frame and not when the component is added, so the
        // clock is read after it.
        const double started = g.time().time;
        while (ref && g.time().time < started + c.lifetime + 1) g.frame();
        EXPECT_FALSE(ref);
        EXPECT_NEAR(g.time().time - started, c.lifetime, 1.5 / 60) << c.lifetime;
    }
}

// ---- the destructible structure

class Structure : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* o = w.createObject("Factory");
        o->transform().setPosition({5, 0, 5});
        factory = o->addComponent<Warfactory>();
        // The probe sits on the factory's own object because it hears only messages sent to that
        // object.
        probe = o->addComponent<DeathProbe>();
        effect = w.createTemplateObject("Blast");
        factory->Effect = effect;
        self = o;
        shooterA = w.createObject("ShooterA");
        shooterB = w.createObject("ShooterB");
        // Lets the new components start before a test sends its first hit.
        w.frame();
    }
    void hit(int amount, GameObject* owner) {
        DamagePack p;
        p.Damage = amount;
        p.Owner = owner;
        // Sent by name, as a shot would arrive, and not called directly, so a handler reached
        // twice by one message would show up as double damage.
        w.sendMessage(*self, "ApplyDamage", p);
    }
    int blasts() const {
        int n = 0;
        for (auto& r : w.roots())
            if (r->name == "Blast") ++n;
        return n;
    }
    EnemyWorld w;
    Warfactory* factory = nullptr;
    DeathProbe* probe = nullptr;
    GameObject* effect = nullptr;
    Ref<GameObject> self;
    GameObject* shooterA = nullptr;
    GameObject* shooterB = nullptr;
};

TEST_F(Structure, HitsLowerHitPointsAndRememberTheLatestShooterUntilItDies) {
    EXPECT_EQ(factory->HP, 100);
    hit(40, shooterA);
    EXPECT_EQ(factory->HP, 60) << "one message, one hit";
    EXPECT_EQ(factory->LatestHit.get(), shooterA);
    hit(40, shooterB);
    EXPECT_EQ(factory->HP, 20);
    EXPECT_EQ(factory->LatestHit.get(), shooterB);
    EXPECT_EQ(probe->deaths, 0);
    hit(40, shooterA);
    // Still readable after the death, because the object is removed only when the next frame runs.
    EXPECT_EQ(factory->HP, -20);
    EXPECT_EQ(probe->deaths, 1);
    EXPECT_EQ(blasts(), 1);
    EXPECT_TRUE(self);
    w.frame();
    EXPECT_FALSE(self);
}

TEST_F(Structure, AtExactlyZeroItTakesOneMoreHitAndDiesOnceInAll) {
    hit(100, shooterA);
    ASSERT_EQ(factory->HP, 0);
    // Death comes when HP reaches 0, yet hits are refused only below 0. One more hit is therefore
    // taken, from 0 to -15, without a second death or blast.
    EXPECT_EQ(probe->deaths, 1);
    hit(15, shooterB);  // same frame: still there, HP not yet below 0
    EXPECT_EQ(factory->HP, -15);
    EXPECT_EQ(factory->LatestHit.get(), shooterB);
    hit(15, shooterA);
    EXPECT_EQ(factory->HP, -15) << "below 0 it ignores hits";
    EXPECT_EQ(factory->LatestHit.get(), shooterB);
    EXPECT_EQ(probe->deaths, 1);
    EXPECT_EQ(blasts(), 1);
}

TEST_F(Structure, StartingAtZeroOrBelow) {
    struct Case {
        int hp;
        int after;
        int deaths;
        bool latest;
    };
    // No frame runs between the cases, so the factory that dies in the first is still there for
    // the second.
    for (Case c : {Case{0, -10, 1, true}, Case{-1, -1, 0, false}}) {
        factory->HP = c.hp;
        factory->LatestHit = nullptr;
        // The probe keeps counting across cases, so only the difference belongs to this hit.
        const int before = probe->deaths;
        hit(10, shooterA);
        EXPECT_EQ(factory->HP, c.after) << c.hp;
        EXPECT_EQ(probe->deaths - before, c.deaths) << c.hp;
        EXPECT_EQ(factory->LatestHit.get() != nullptr, c.latest) << c.hp;
    }
}

TEST_F(EnemyHealth, AWoundFlashesTheBodyBrieflyAndAKillBurstsWhereTheEnemyStood) {
    auto* h = enemy(50, 25, {3, 0, 4});
    // The body that the chasing behaviour animates: child 2, with an emissive part to flash.
    GameObject& self = h->gameObject();
    // Creation order matters: the two legs take child places 0 and 1, so that the body becomes
    // child 2, where the flash looks for it.
    w.createObject("LegsLeft", &self);
    w.createObject("LegsRight", &self);
    GameObject* bodyObj = w.createObject("Body", &self);
    auto* anim = bodyObj->addComponent<AnimationController>();
    w.frame();
    Effects& fx = w.service<Effects>();

    h->Get_Damage();
    EXPECT_TRUE(anim->getBool("Hit")) << "a wound flashes the body";
    EXPECT_EQ(fx.spawned(EffectKind::Burst), 0u);
    w.runSeconds(0.1f);
    EXPECT_TRUE(anim->getBool("Hit")) << "up long enough for an animation step to see it";
    // The flash must still be up after 0.1 seconds and gone after 0.2, so its length lies between
    // the two.
    w.runSeconds(0.1f);
    EXPECT_FALSE(anim->getBool("Hit"));

    // The second hit takes 25 to 0 and kills, so this one bursts where the first only flashed.
    h->Get_Damage();
    ASSERT_EQ(fx.spawned(EffectKind::Burst), 1u);
    EXPECT_FLOAT_EQ(fx.recent().back().position.x, 3);
    EXPECT_FLOAT_EQ(fx.recent().back().position.z, 4);
    EXPECT_GT(fx.recent().back().position.y, 0) << "bursting from the body, above the ground";
    // A hit on the dead enemy in the same frame bursts nothing more.
    h->Get_Damage();
    EXPECT_EQ(fx.spawned(EffectKind::Burst), 1u);
}

TEST_F(EnemyHealth, TheHealthFractionStartsFullAndFallsWithEachHit) {
    auto* h = enemy(150, 30);
    w.frame();
    // Full health is the value the enemy started with, not a fixed 100, so one hit of 30 leaves
    // 120 / 150 = 0.8.
    EXPECT_FLOAT_EQ(h->fullHealth(), 150);
    EXPECT_FLOAT_EQ(h->healthFraction(), 1);
    h->Get_Damage();
    EXPECT_FLOAT_EQ(h->healthFraction(), 0.8f);
}

}  // namespace
}  // namespace ts::test
