// The component life cycle, update order, destroy rules, delayed calls, waits, messages,
// scene loads and the engine-error rule.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::TestWorld;

namespace {

// Component callbacks append short text notes to a shared list, and the tests drive a world frame
// by frame and compare that list, or the world's log, with what they expect. The list belongs to
// the fixture: SetUp points this global at it and TearDown clears the pointer, so components with
// no link to the test can still report. Small component types each provoke one behaviour, such as
// a failing update, a wait or a switch-off during awake. Awake and onEnable normally run inside
// the add call, while start and the updates need a frame, so where a test sets a field or clears
// the list matters.
std::vector<std::string>* gEvents = nullptr;
// Does nothing while the pointer is null, so a component can be used when no fixture is listening.
void note(const std::string& s) {
    if (gEvents) gEvents->push_back(s);
}

class Probe : public Component {
    TS_COMPONENT(Probe)
    std::string label = "p";
    int counter = 0;  // scene field
    int runs = 0;     // state
    Ref<GameObject> other;
    Ref<Probe> peer;
    // Fields passed to f directly are carried over when an object is copied, and references among
    // them are remapped. Those passed to f.state start from their defaults: the copy test sets
    // counter to 7 and runs to 3, and reads back 7 and 0.
    void describe(Fields& f) override {
        f("label", label);
        f("counter", counter);
        f("other", other);
        f("peer", peer);
        f.state("runs", runs);
    }
    void awake() override { note(label + ".awake"); }
    void onEnable() override { note(label + ".onEnable"); }
    void start() override { note(label + ".start"); }
    void update() override { note(label + ".update"); }
    void lateUpdate() override { note(label + ".lateUpdate"); }
    void onDisable() override { note(label + ".onDisable"); }
    void onDestroy() override { note(label + ".onDestroy"); }
    void Ping() {
        ++runs;
        note(label + ".Ping");
    }
    // Leaves no note, so tests of this operation read counter instead of the event list.
    void Add(int n) { counter += n; }
};
TS_REGISTER(Probe, Component) {
    ops("Ping", &Probe::Ping);
    ops("Add", &Probe::Add);
}

// Schedules calls from start, as game code does.
class Scheduler : public Component {
    TS_COMPONENT(Scheduler)
    float delay = 0;
    void start() override { invoke("Fire", delay); }
    // The frame number in the note lets a test tell a call made in the same frame from one made a
    // frame later; the first frame counts as 1.
    void Fire() { note("fired@" + std::to_string(world().time().frameCount)); }
};
TS_REGISTER(Scheduler, Component) { ops("Fire", &Scheduler::Fire); }

// One name, two forms: Shoot() and Shoot(int), as an overloaded member is registered.
class Overloaded : public Component {
    TS_COMPONENT(Overloaded)
    void Shoot() { note("shoot"); }
    void Shoot(int barrel) { note("shoot " + std::to_string(barrel)); }
    void Aim(float degrees) { note("aim " + formatFloat(degrees)); }
};
TS_REGISTER(Overloaded, Component) {
    // The cast picks one overload, because the bare member address is ambiguous. Both forms go
    // under one name, and the call's argument later decides between them.
    ops("Shoot", static_cast<void (Overloaded::*)()>(&Overloaded::Shoot));
    ops("Shoot", static_cast<void (Overloaded::*)(int)>(&Overloaded::Shoot));
    ops("Aim", &Overloaded::Aim);
}

class Thrower : public Component {
    TS_COMPONENT(Thrower)
    Ref<GameObject> missing;
    std::vector<int> values;
    int which = 0;
    // Each value of which is a different misuse: 0 goes through a reference that was never set, 1
    // asks for element 3 of an empty vector, and any other value asks for child 5 of an object
    // that has none.
    void update() override {
        if (which == 0) missing->setActive(false);
        else if (which == 1) (void)at(values, 3);
        else gameObject().child(5);
    }
};
TS_REGISTER(Thrower, Component) {}

class Waiter : public Component {
    TS_COMPONENT(Waiter)
    void start() override { world().startRoutine(*this, run()); }
    // The part before the wait runs as soon as the routine is started, so its note belongs to the
    // frame of start. The rest runs when the world resumes it.
    Routine run() {
        note("wait-begin");
        co_await waitSeconds(1.f);
        note("wait-end@" + std::to_string(world().time().frameCount));
    }
};
TS_REGISTER(Waiter, Component) {}

// Notes the engine's current step in every callback it has.
class StepWitness : public Component {
    // Reports the step name in place of the callback's own name, so the notes show what the engine
    // believes it is running.
    TS_COMPONENT(StepWitness)
    void here() { note(world().currentStep()); }
    void awake() override { here(); }
    void onEnable() override { here(); }
    void start() override {
        here();
        world().startRoutine(*this, run());
    }
    void update() override { here(); }
    void lateUpdate() override { here(); }
    void onDisable() override { here(); }
    void onDestroy() override { here(); }
    void Mark() { here(); }
    Routine run() {
        here();
        // Even a wait of zero suspends. The rest runs later in the same frame, after update and
        // before lateUpdate, which is why the event test expects a second "routine" there.
        co_await waitSeconds(0);
        here();
    }
};
TS_REGISTER(StepWitness, Component) { ops("Mark", &StepWitness::Mark); }

// Switches its own object off when it wakes.
class Sleeper : public Component {
    TS_COMPONENT(Sleeper)
    void awake() override {
        note("sleeper.awake");
        // Runs before this component's own onEnable, and before later components of the object are
        // enabled, so the engine must check the active state again after awake.
        gameObject().setActive(false);
    }
    void onEnable() override { note("sleeper.onEnable"); }
};
TS_REGISTER(Sleeper, Component) {}

// Answers "Grow" by adding another of itself to its object.
class Grower : public Component {
    TS_COMPONENT(Grower)
    void Grow() {
        note("grow");
        // Changes the object's component list while a message is still being delivered to it.
        gameObject().addComponent<Grower>();
    }
};
TS_REGISTER(Grower, Component) { ops("Grow", &Grower::Grow); }

// A routine that fails, at once or after a wait.
class FailingRoutine : public Component {
    TS_COMPONENT(FailingRoutine)
    bool waitFirst = false;
    void start() override { world().startRoutine(*this, run()); }
    Routine run() {
        // With waitFirst false the routine throws during the startRoutine call itself; with true
        // it throws when the world resumes it. The two paths leave the routine in different
        // places, and both must end in the same log line.
        if (waitFirst) co_await waitSeconds(0.5f);
        throwEngineError("the routine gave up");
    }
};
TS_REGISTER(FailingRoutine, Component) {}

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> events;
    void SetUp() override { gEvents = &events; }
    // Runs after the test body, so a world local to that body is already gone and any callbacks
    // made while it was torn down had a live list to write to.
    void TearDown() override { gEvents = nullptr; }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Gives -1 for a missing event, which sorts before every real position. A less-than check
    // therefore also passes when its left side never happened, unless presence is checked
    // separately.
    long indexOf(const std::string& e) const {
        auto it = std::find(events.begin(), events.end(), e);
        return it == events.end() ? -1 : it - events.begin();
    }
};

}  // namespace

TEST_F(LifecycleTest, CallbacksRunInLifeCycleOrder) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    EXPECT_EQ(events, (std::vector<std::string>{"p.awake", "p.onEnable"}));
    w.frame();
    EXPECT_EQ(events, (std::vector<std::string>{"p.awake", "p.onEnable", "p.start", "p.update", "p.lateUpdate"}));
    events.clear();
    // An inactive object gets neither update nor lateUpdate, so the next frame adds nothing to the
    // onDisable note.
    p->gameObject().setActive(false);
    w.frame();
    EXPECT_EQ(events, std::vector<std::string>{"p.onDisable"});
    events.clear();
    p->gameObject().setActive(true);
    w.destroy(&p->gameObject());
    w.frame();
    // Re-enabled (no second awake or start), skipped once destroyed, then torn down.
    EXPECT_EQ(events, (std::vector<std::string>{"p.onEnable", "p.onDisable", "p.onDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnlyWhenFirstActivated) {
    TestWorld w;
    GameObject* o = w.createObject("Off");
    // Switched off before the component is added; on an active object awake would run inside
    // addComponent.
    o->setActive(false);
    o->addComponent<Probe>();
    w.runFrames(2);
    EXPECT_TRUE(events.empty());
    o->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"p.awake", "p.onEnable"}));
    w.frame();
    EXPECT_TRUE(has("p.start"));
}

TEST_F(LifecycleTest, StartRunsAfterEveryAwakeOfABatch) {
    TestWorld w;
    w.beginBatch();
    auto* a = w.add<Probe>("A");
    // The batch holds awake back, so labels set after the add already appear in the awake and
    // onEnable notes. Outside a batch those two would carry the default "p".
    a->label = "a";
    auto* b = w.add<Probe>("B");
    b->label = "b";
    EXPECT_TRUE(events.empty());  // nothing wakes before the batch ends
    w.endBatch();
    w.frame();
    EXPECT_LT(indexOf("b.onEnable"), indexOf("a.start"));
    EXPECT_LT(indexOf("a.update"), indexOf("b.update"));  // scene order
}

TEST_F(LifecycleTest, ObjectMadeDuringAFrameUpdatesFromTheNextFrame) {
    TestWorld w;
    w.add<Probe>("Existing")->label = "old";
    w.frame();
    events.clear();
    // Created between frames, so the coming frame gives it both start and update, after the older
    // object because scene order follows creation.
    auto* n = w.add<Probe>("New");
    n->label = "new";
    w.frame();
    EXPECT_LT(indexOf("old.update"), indexOf("new.update"));
    EXPECT_LT(indexOf("new.start"), indexOf("new.update"));
}

TEST_F(LifecycleTest, DelayedCallStandsStillAtTimeScaleZeroAndRunsInOrder) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    w.frame();
    p->invoke("Ping", 0.5f);
    // Delays count scaled time: 120 frames at scale zero use up none of the half second.
    w.time().timeScale = 0;
    w.runFrames(120);
    EXPECT_EQ(p->runs, 0);
    w.time().timeScale = 1;
    // Half a second is about 30 frames at 60 per second. Checking after 29 and then 31 leaves room
    // for rounding in the summed frame times.
    w.runFrames(29);
    EXPECT_EQ(p->runs, 0);
    w.runFrames(2);
    EXPECT_EQ(p->runs, 1);
}

TEST_F(LifecycleTest, DelayedCallIsDroppedWithItsObject) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    w.frame();
    p->invoke("Ping", 0.1f);
    w.destroy(&p->gameObject());
    w.runFrames(30);
    EXPECT_FALSE(has("p.Ping"));
    // A count of zero shows that the call was removed from the queue, not just skipped when it
    // came due.
    EXPECT_EQ(w.pendingInvokes(), 0u);
}

TEST_F(LifecycleTest, ZeroDelayFromStartRunsInTheSameFrameEvenWhenPaused) {
    for (float scale : {1.f, 0.f}) {
        // The world of the previous pass is already destroyed here, so notes from its teardown
        // cannot leak into this pass.
        events.clear();
        TestWorld w;
        w.time().timeScale = scale;
        w.add<Scheduler>("S");
        w.frame();
        EXPECT_TRUE(has("fired@1")) << "time scale " << scale;
    }
}

TEST_F(LifecycleTest, ZeroDelayFromADelayedCallRunsInTheNextFrame) {
    TestWorld w;
    auto* s = w.add<Scheduler>("S");
    w.frame();
    events.clear();
    // Fire runs in frame 2's delayed phase and schedules another with delay 0 from there.
    s->invoke("Fire", 0);
    w.invokeFn(
        *s, [&] { s->invoke("Fire", 0); }, 0);
    w.frame();
    // One entry shows that a call scheduled during the delayed phase waits for the next frame. If
    // it joined the running phase, "fired@2" would appear twice, and a call that rescheduled
    // itself with no delay would never let the frame end.
    EXPECT_EQ(events, std::vector<std::string>{"fired@2"});
    w.frame();
    EXPECT_EQ(events, (std::vector<std::string>{"fired@2", "fired@3"}));
}

// A call by name reaches the form its argument asks for; a name with one form takes every
// call. By name at once, delayed, and with an argument of another number type.
TEST_F(LifecycleTest, AnOverloadedOperationKeepsBothFormsUnderItsName) {
    TestWorld w;
    auto* o = w.add<Overloaded>("O");
    w.frame();
    // True although the form registered first takes no argument: one form with a parameter is
    // enough.
    ASSERT_TRUE(o->type().findOp("Shoot")->takesArgument());
    ASSERT_TRUE(o->type().findOp("Aim")->takesArgument());
    struct Case {
        const char* op;
        std::any arg;
        const char* heard;
    };
    // An empty argument selects the form without a parameter where there is one. A float 3 reaches
    // Shoot(int) as 3, since numbers are converted to the parameter's type.
    const Case cases[] = {
        {"Shoot", {}, "shoot"},
        {"Shoot", std::any(2), "shoot 2"},
        {"Shoot", std::any(3.f), "shoot 3"},
        {"Aim", std::any(12.5f), "aim 12.5"},
        {"Aim", {}, "aim 0"},  // its one form, with the parameter's default
    };
    for (const Case& c : cases) {
        events.clear();
        ASSERT_TRUE(w.callOperation(*o, c.op, c.arg)) << c.op;
        EXPECT_EQ(events, std::vector<std::string>{c.heard}) << c.op;
    }
    events.clear();
    // Both calls fall due in the same frame, and calls due together keep the order they were
    // scheduled in.
    o->invoke("Shoot", 0, std::any(7));
    o->invoke("Shoot", 0);
    w.frame();
    EXPECT_EQ(events, (std::vector<std::string>{"shoot 7", "shoot"}));
}

TEST_F(LifecycleTest, UnknownOperationIsAnEngineError) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    p->invoke("NoSuchThing", 0);
    ASSERT_FALSE(w.log().lines().empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix names the object, the component type and the action.
    EXPECT_EQ(w.log().lines().back().rfind("Engine error: A#Probe invoke", 0), 0u) << w.log().lines().back();
}

TEST_F(LifecycleTest, DestroyedObjectIsReadableUntilTheEndOfItsFrame) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    Ref<Probe> ref(p);
    Ref<GameObject> obj(&p->gameObject());
    w.frame();
    // Destruction is only marked here and carried out at the end of the frame, so references stay
    // usable until then and turn false afterwards.
    w.destroy(&p->gameObject());
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref->label, "p");
    w.frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    // Using a dead reference throws an engine error instead of reading freed memory.
    EXPECT_THROW((void)ref->label, EngineError);
}

TEST_F(LifecycleTest, TimedDestroyCountsGameTime) {
    TestWorld w;
    GameObject* o = w.createObject("A");
    Ref<GameObject> ref(o);
    w.destroy(o, 1.f);
    // One second is 60 frames at this rate; the checks after 59 and 61 frames stand on either side
    // of it.
    w.runFrames(59);
    EXPECT_TRUE(ref);
    w.runFrames(2);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, MessagesReachEveryComponentThatTakesThem) {
    TestWorld w;
    GameObject* o = w.createObject("A");
    auto* a = o->addComponent<Probe>();
    auto* b = o->addComponent<Probe>();
    o->addComponent<Scheduler>();  // has no Add: no receiver needed
    w.sendMessage(*o, "Add", 5);
    // A message that no component takes is accepted silently, unlike invoke with an unknown name,
    // which logs an engine error.
    w.sendMessage(*o, "Nobody");
    EXPECT_EQ(a->counter, 5);
    EXPECT_EQ(b->counter, 5);
    EXPECT_FALSE(has("Engine error"));
}

TEST_F(LifecycleTest, EachKindOfMisuseIsLoggedAndTheFrameGoesOn) {
    for (int which : {0, 1, 2}) {
        events.clear();
        TestWorld w;
        w.add<Thrower>("Bad")->which = which;
        w.add<Probe>("Good");
        w.runFrames(2);
        // The failing object comes first in scene order, so two updates here mean that its
        // exception stopped neither the rest of the frame nor the next one.
        EXPECT_EQ(std::count(events.begin(), events.end(), "p.update"), 2) << which;
        auto lines = w.log().lines();
        // One line per frame: a component that throws stays enabled and is called again.
        ASSERT_EQ(lines.size(), 2u) << which;
        EXPECT_EQ(lines[0].rfind("Engine error: Bad#Thrower update: ", 0), 0u) << lines[0];
    }
}

TEST_F(LifecycleTest, CopyRemapsInnerReferencesAndStartsStateFresh) {
    TestWorld w;
    GameObject* root = w.createObject("Root");
    GameObject* child = w.createObject("Child", root);
    GameObject* outside = w.createObject("Outside");
    auto* p = root->addComponent<Probe>();
    auto* q = child->addComponent<Probe>();
    p->counter = 7;
    p->runs = 3;
    // This reference and peer point inside the tree being copied and must lead to the copy's own
    // child. The one set on the child points outside and must stay as it is.
    p->other = child;
    p->peer = q;
    q->other = outside;
    root->transform().setLocalScale({2, 2, 2});
    GameObject* copy = w.instantiate(*root, {1, 2, 3}, math::identity());
    auto* cp = copy->getComponent<Probe>();
    auto* cq = copy->child(0).getComponent<Probe>();
    EXPECT_EQ(cp->counter, 7);
    EXPECT_EQ(cp->runs, 0);
    EXPECT_EQ(cp->other.get(), &copy->child(0));
    EXPECT_EQ(cp->peer.get(), cq);
    EXPECT_EQ(cq->other.get(), outside);  // outside the copied tree: kept
    // The position given to instantiate replaces the root's own, while its scale is carried over.
    EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(copy->transform().localScale(), Vec3(2, 2, 2));
}

TEST_F(LifecycleTest, TemplatesGetNoCallbacksAndAreNotFound) {
    TestWorld w;
    GameObject* t = w.createTemplateObject("Enemy");
    t->tag = "Enemy";
    t->addComponent<Probe>();
    // Even an explicit activation wakes nothing on a template; only the copy made from it below
    // gets callbacks.
    t->setActive(true);
    w.frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(w.findWithTag("Enemy"), nullptr);
    EXPECT_EQ(w.findObjectOfType<Probe>(), nullptr);
    GameObject* copy = w.instantiate(*t, {}, math::identity());
    EXPECT_EQ(w.findWithTag("Enemy"), copy);
    EXPECT_TRUE(has("p.awake"));
}

TEST_F(LifecycleTest, SceneLoadTakesEffectAfterTheFrameAndKeepsSurvivors) {
    TestWorld w;
    w.setBuildList({{"Menu", "m"}, {"Battle", "b"}});
    int built = 0;
    w.setSceneLoader([&](World& world, const SceneEntry& e) {
        ++built;
        // The label is the scene's name, so the later "Menu.onDestroy" note proves which scene's
        // object was torn down.
        world.createObject("From-" + e.name)->addComponent<Probe>()->label = e.name;
    });
    w.loadSceneNow(0);
    // Created after the menu scene's object, so it is the second root until the load removes the
    // first.
    GameObject* keeper = w.createObject("Keeper");
    w.surviveLoads(keeper);
    w.frame();
    w.loadScene("Battle");
    // loadScene only records the request. The old scene stays current and its objects can be found
    // until the frame has finished.
    EXPECT_EQ(w.sceneIndex(), 0);
    EXPECT_NE(w.findByPath("From-Menu"), nullptr);
    w.frame();
    EXPECT_EQ(w.sceneIndex(), 1);
    EXPECT_EQ(w.findByPath("From-Menu"), nullptr);
    ASSERT_NE(w.findByPath("From-Battle"), nullptr);
    EXPECT_EQ(w.roots().front().get(), keeper);  // survivors keep their place ahead
    EXPECT_TRUE(has("Menu.onDestroy"));
    EXPECT_THROW(w.loadScene("Nowhere"), EngineError);
}

TEST_F(LifecycleTest, WaitResumesAfterItsGameTime) {
    TestWorld w;
    w.add<Waiter>("W");
    w.frame();
    EXPECT_TRUE(has("wait-begin"));
    w.runFrames(60);
    // The wait begins in frame 1 and lasts 60 frames, so it must end in frame 61 exactly.
    EXPECT_TRUE(has("wait-end@61"));
}

TEST_F(LifecycleTest, FindByTagTakesTheFirstActiveInSceneOrder) {
    TestWorld w;
    GameObject* a = w.createObject("A");
    a->tag = "Player";
    a->setActive(false);
    GameObject* b = w.createObject("B");
    GameObject* c = w.createObject("C", b);
    c->tag = "Player";
    // The first object is inactive and skipped, and the search goes down into children, so it
    // finds C under B. Once A is active it wins by its earlier place.
    EXPECT_EQ(w.findWithTag("Player"), c);
    a->setActive(true);
    EXPECT_EQ(w.findWithTag("Player"), a);
}

TEST_F(LifecycleTest, EveryCallbackRunsUnderTheNameOfItsStep) {
    TestWorld w;
    auto* s = w.add<StepWitness>("S");
    // Outside any step the name is an empty string, not null.
    EXPECT_STREQ(w.currentStep(), "");
    w.frame();
    s->invoke("Mark", 0);
    w.frame();
    w.sendMessage(s->gameObject(), "Mark");
    w.destroy(&s->gameObject());
    w.frame();
    // The first two notes come from the add, and the first frame runs from start to lateUpdate. In
    // the second, the delayed call falls between update and lateUpdate and carries its operation's
    // name as the step. The next "Mark" is the message sent between frames. The third frame has no
    // update, because the object is already marked for destruction.
    EXPECT_EQ(events,
              (std::vector<std::string>{"awake", "onEnable", "start", "routine", "update", "routine", "lateUpdate",
                                        "update", "Mark", "lateUpdate", "Mark", "onDisable", "onDestroy"}));
    EXPECT_STREQ(w.currentStep(), "");
}

TEST_F(LifecycleTest, GuardedCallLogsWhatThrowsAndGivesTheOuterStepBack) {
    TestWorld w;
    auto* p = w.add<Probe>("A");
    std::string inside, afterInner;
    bool inner = true;
    bool outer = w.guarded(p, "outer", [&] {
        // The inner call swallows the exception and returns false, so the outer body carries on
        // and succeeds. With no component to blame, the log names "(engine)" as the owner.
        inner = w.guarded(nullptr, "inner", [&] {
            inside = w.currentStep();
            throwEngineError("boom");
        });
        afterInner = w.currentStep();
    });
    EXPECT_FALSE(inner);
    EXPECT_TRUE(outer);
    EXPECT_EQ(inside, "inner");
    EXPECT_EQ(afterInner, "outer");
    EXPECT_STREQ(w.currentStep(), "");
    // Standard exceptions are caught as well as engine errors, and their message text goes into
    // the log line.
    EXPECT_FALSE(w.guarded(p, "own step", [] { throw std::out_of_range("index 3 of 2"); }));
    EXPECT_EQ(w.log().lines(), (std::vector<std::string>{"Engine error: (engine) inner: boom",
                                                         "Engine error: A#Probe own step: index 3 of 2"}));
}

TEST_F(LifecycleTest, AwakeThatSwitchesItsObjectOffHoldsOnEnableUntilItIsOnAgain) {
    for (bool batch : {false, true}) {
        events.clear();
        TestWorld w;
        if (batch) w.beginBatch();
        GameObject* o = w.createObject("O");
        o->addComponent<Sleeper>();
        // Without a batch the object is already off by now, so this component first wakes at the
        // activation below. In a batch both components are present before either wakes. Either way
        // each must wake exactly once.
        auto* p = o->addComponent<Probe>();
        if (batch) w.endBatch();
        EXPECT_FALSE(o->activeSelf());
        EXPECT_FALSE(has("sleeper.onEnable") || has("p.onEnable")) << "batch " << batch;
        o->setActive(true);
        EXPECT_LT(indexOf("sleeper.onEnable"), indexOf("p.onEnable")) << "batch " << batch;
        // Needed beside the order check, which a missing event would pass with its -1.
        EXPECT_NE(indexOf("sleeper.onEnable"), -1) << "batch " << batch;
        EXPECT_EQ(std::count(events.begin(), events.end(), "sleeper.awake"), 1) << "batch " << batch;
        EXPECT_EQ(std::count(events.begin(), events.end(), "p.awake"), 1) << "batch " << batch;
        EXPECT_TRUE(p->isActiveAndEnabled());
    }
}

TEST_F(LifecycleTest, MessageGoesToTheReceiversPresentWhenItIsSent) {
    TestWorld w;
    GameObject* o = w.createObject("O");
    o->addComponent<Grower>();
    w.sendMessage(*o, "Grow");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(o->components().size(), 2u);
    // Two receivers now, so two more notes and two more components: 1 + 2 = 3 and 2 + 2 = 4. If
    // components added during delivery also received the message, each would add another and it
    // would never end.
    w.sendMessage(*o, "Grow");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(o->components().size(), 4u);
}

TEST_F(LifecycleTest, RoutineThatThrowsIsItsOwnersEngineErrorAndEnds) {
    for (bool waitFirst : {false, true}) {
        TestWorld w;
        w.add<FailingRoutine>("R")->waitFirst = waitFirst;
        w.runFrames(60);
        EXPECT_EQ(w.log().lines(),
                  std::vector<std::string>{"Engine error: R#FailingRoutine routine: the routine gave up"})
            << "after a wait " << waitFirst;
        // A routine that threw is finished: another 60 frames neither resume it nor log again.
        w.runFrames(60);
        EXPECT_EQ(w.log().lines().size(), 1u);
    }
}
