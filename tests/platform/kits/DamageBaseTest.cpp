// The damage base: hits lower HP and kill at 0 or below; the death's three steps in order
// (effect at the object's pose, back to the pool or destroyed at the end of the frame,
// "OnDead" to every component); the death once per life whatever calls it; the message
// form; a derived type's own hit handling winning over the base's.
#include "KitProbes.h"

#include "platform/kits/ObjectPool.h"

using namespace ts;
using namespace ts::test;

namespace {

struct Target {
    GameObject* obj;
    DamageBase* base;
    MessageLog* log;
    MessageLog* second;  // another component of the object: the message reaches it too
};

Target makeTarget(TestWorld& w, int hp, GameObject* effect = nullptr) {
    GameObject* o = place(w, "Target", {3, 0, 4});
    o->transform().setEulerAngles({0, 90, 0});
    auto* d = o->addComponent<DamageBase>();
    d->HP = hp;
    if (effect) d->Effect = effect;
    auto* l1 = o->addComponent<MessageLog>();
    auto* l2 = o->addComponent<MessageLog>();
    return {o, d, l1, l2};
}

GameObject* makeEffect(TestWorld& w) {
    GameObject* fx = w.createTemplateObject("Boom");
    fx->tag = "Effect";
    return fx;
}

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST(DamageBase, DeathRunsItsStepsInOrder) {
    TestWorld w;
    auto t = makeTarget(w, 50, makeEffect(w));
    Ref<GameObject> obj(t.obj);

    t.base->applyDamage(50);

    EXPECT_EQ(t.base->HP, 0);
    EXPECT_TRUE(t.base->dead());
    // "OnDead" came after the effect was spawned and after the removal was requested, to
    // every component of the object.
    ASSERT_EQ(t.log->events, std::vector<std::string>{"OnDead"});
    EXPECT_EQ(t.second->events, std::vector<std::string>{"OnDead"});
    EXPECT_EQ(t.log->effectsAtDeath, 1);
    EXPECT_TRUE(t.log->destroyPending);
    GameObject* fx = w.findWithTag("Effect");
    ASSERT_NE(fx, nullptr);
    EXPECT_NEAR(math::distance(fx->transform().position(), Vec3(3, 0, 4)), 0, 1e-5f);
    EXPECT_NEAR(math::angle(fx->transform().rotation(), math::euler(0, 90, 0)), 0, 0.01f);
    // Still there during the frame, gone after it.
    EXPECT_TRUE(obj);
    w.frame();
    EXPECT_FALSE(obj);
}

TEST(DamageBase, WithoutEffectOnlyRemovesAndReports) {
    TestWorld w;
    auto t = makeTarget(w, 10);
    t.base->applyDamage(25);
    EXPECT_EQ(t.base->HP, -15);
    EXPECT_EQ(count(t.log->events, "OnDead"), 1);
    EXPECT_EQ(w.findWithTag("Effect"), nullptr);
}

// Sequences of hits: the hit rules stay (a hit at exactly 0 is still taken, one below 0 is
// not), but however they fall the death runs once.
struct HitCase {
    const char* name;
    int hp;
    std::vector<int> hits;
    int hpAfter;
    int deaths;
};

void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name << " (" << c.hp << " hp, " << c.hits.size() << " hits)";
}

class DamageBaseHits : public ::testing::TestWithParam<HitCase> {};

TEST_P(DamageBaseHits, HitRulesAndOneDeath) {
    const HitCase& c = GetParam();
    TestWorld w;
    auto t = makeTarget(w, c.hp, makeEffect(w));
    for (int h : c.hits) t.base->applyDamage(h);
    EXPECT_EQ(t.base->HP, c.hpAfter);
    EXPECT_EQ(count(t.log->events, "OnDead"), c.deaths);
    EXPECT_EQ(static_cast<int>(w.findAllWithTag("Effect").size()), c.deaths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageBaseHits,
    ::testing::Values(HitCase{"survives", 100, {30, 30}, 40, 0}, HitCase{"exactly to zero", 60, {30, 30}, 0, 1},
                      HitCase{"second hit at zero is taken but kills no more", 30, {30, 20}, -20, 1},
                      HitCase{"below zero ignores hits", 10, {15, 40, 40}, -5, 1},
                      HitCase{"zero damage at zero dies once", 0, {0, 0}, 0, 1}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(DamageBase, DeathCalledAgainInTheSameLifeDoesNothing) {
    TestWorld w;
    auto t = makeTarget(w, 100, makeEffect(w));
    t.base->death();
    t.base->death();
    EXPECT_EQ(count(t.log->events, "OnDead"), 1);
    EXPECT_EQ(w.findAllWithTag("Effect").size(), 1u);
}

TEST(DamageBase, ApplyDamageMessageCarriesThePack) {
    TestWorld w;
    auto t = makeTarget(w, 100);
    GameObject* shooter = place(w, "Shooter", {});
    w.sendMessage(*t.obj, "ApplyDamage", DamagePack{35, Ref<GameObject>(shooter)});
    EXPECT_EQ(t.base->HP, 65);
    ASSERT_EQ(t.log->packs.size(), 1u);
    EXPECT_EQ(t.log->packs[0].Owner.get(), shooter);
    EXPECT_EQ(t.log->packs[0].Damage, 35);
}

// A derived type's own "ApplyDamage" answers instead of the base's; its own death call and
// a further hit at 0 HP still make one death.
TEST(DamageBase, DerivedHandlerWinsAndDiesOnce) {
    TestWorld w;
    GameObject* o = place(w, "Armoured", {});
    auto* a = o->addComponent<ArmouredProbe>();
    auto* log = o->addComponent<MessageLog>();
    a->HP = 20;
    w.sendMessage(*o, "ApplyDamage", DamagePack{40, {}});
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(a->HP, 0);  // half of 40, not 40
    w.sendMessage(*o, "ApplyDamage", DamagePack{10, {}});
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(a->HP, -5);
    EXPECT_EQ(count(log->events, "OnDead"), 1);
}

TEST(DamageBase, PooledObjectGoesBackAndLivesAgain) {
    TestWorld w;
    GameObject* tmpl = w.createTemplateObject("Crate");
    tmpl->addComponent<DamageBase>()->HP = 10;
    tmpl->addComponent<MessageLog>();
    auto& pool = w.service<ObjectPool>();

    GameObject* first = pool.take(*tmpl, {1, 0, 0}, math::identity());
    auto* d = first->getComponent<DamageBase>();
    auto* log = first->getComponent<MessageLog>();
    d->applyDamage(10);
    EXPECT_EQ(count(log->events, "OnDead"), 1);
    w.frame();
    // Not destroyed: waiting in the pool, inactive.
    EXPECT_FALSE(first->destroyed());
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(pool.idleCount(*tmpl), 1u);

    GameObject* again = pool.take(*tmpl, {5, 0, 0}, math::identity());
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->activeInHierarchy());
    EXPECT_NEAR(again->transform().position().x, 5, 1e-5f);
    EXPECT_FALSE(d->dead());
    EXPECT_EQ(d->HP, 0);  // a new life leaves HP as it was
    d->HP = 10;
    d->applyDamage(10);
    EXPECT_EQ(count(log->events, "OnDead"), 2);
}

TEST(DamageBase, ObjectNotFromThePoolIsDestroyedEvenWhenAPoolExists) {
    TestWorld w;
    w.service<ObjectPool>();
    auto t = makeTarget(w, 5);
    Ref<GameObject> obj(t.obj);
    t.base->applyDamage(5);
    w.frame();
    EXPECT_FALSE(obj);
}

}  // namespace
