// Trigger volumes: enter and exit once each, on every component of both objects, whatever
// moves (moving static geometry, a falling body, the trigger itself); what happens when a
// collider leaves by being disabled, deactivated or destroyed inside; what a trigger ignores.
#include "PhysicsFixture.h"

using namespace ts;
using ts::test::PhysicsTest;
using ts::test::TriggerLog;

namespace {

using Events = std::vector<std::string>;

// Walks the components in order and counts only the TriggerLogs, so which = 1 picks the second
// one. The list is returned as a copy and does not grow with later frames. An object with too few
// logs gives an empty list, the same as a log that heard nothing.
Events eventsOf(GameObject& o, int which = 0) {
    int i = 0;
    for (auto& c : o.components())
        if (auto* l = dynamic_cast<TriggerLog*>(c.get()))
            if (i++ == which) return l->events;
    return {};
}

// Throws from its trigger step, as a faulty game component might.
class Faulty : public Component {
    TS_COMPONENT(Faulty)
public:
    std::string step;  // the engine's step while it ran
    void onTriggerEnter(GameObject&) override {
        // Stored before the throw, so the test can still read it after the handler has failed.
        step = world().currentStep();
        throwEngineError("nothing to enter");
    }
};

}  // namespace

TS_REGISTER(Faulty, Component) {}

TEST_F(PhysicsTest, TriggerEnterAndExitArriveOnceOnEveryComponentOfBothObjects) {
    struct Case {
        const char* name;
        // Builds the mover; the zone is a trigger box of 4 at the origin, its object "Zone".
        GameObject* (*build)(PhysicsTest& t, test::TestWorld& w);
        // False only for the crate case, where the mover carries the trigger and the zone is the
        // solid side.
        bool zoneIsTrigger;
        // Called before each frame. The falling body needs no push, so its function is empty.
        void (*move)(GameObject& mover, int frame);
        int frames;
    } cases[] = {
        {"moving static geometry through a trigger",
         [](PhysicsTest&, test::TestWorld& w) {
             GameObject* o = w.createObject("Mover");
             o->transform().setPosition({-10, 0, 0});
             o->addComponent<SphereCollider>()->radius = 0.5f;
             return o;
         },
         true,
         [](GameObject& o, int) {
             // 40 frames of 0.5 carry the mover from x = -10 to 10. The zone spans -2 to 2, so a
             // sphere of radius 0.5 is inside it from about -2.5 to 2.5 and ends well clear of it.
             o.transform().translate({0.5f, 0, 0});
         },
         40},
        {"a body falling through a trigger onto the ground",
         [](PhysicsTest&, test::TestWorld& w) {
             GameObject* g = w.createObject("Ground");
             // The top of the ground is at -10, far below the zone's lower face at -2, so the body
             // has left the trigger before it comes to rest.
             g->transform().setPosition({0, -10.5f, 0});
             g->addComponent<BoxCollider>()->size = {20, 1, 20};
             GameObject* o = w.createObject("Mover");
             o->transform().setPosition({0, 6, 0});
             o->addComponent<BoxCollider>();
             o->addComponent<Rigidbody>();
             return o;
         },
         true, [](GameObject&, int) {}, 180},
        {"a trigger passing a static crate",
         [](PhysicsTest&, test::TestWorld& w) {
             GameObject* o = w.createObject("Mover");
             o->transform().setPosition({-10, 0, 0});
             auto* s = o->addComponent<SphereCollider>();
             s->radius = 0.5f;
             // Here the trigger itself moves, and neither object has a Rigidbody.
             s->isTrigger = true;
             return o;
         },
         false,
         [](GameObject& o, int) {
             o.transform().translate({0.5f, 0, 0});
         },
         40},
        {"a trigger passing another trigger",
         [](PhysicsTest&, test::TestWorld& w) {
             GameObject* o = w.createObject("Mover");
             o->transform().setPosition({-10, 0, 0});
             auto* s = o->addComponent<SphereCollider>();
             s->radius = 0.5f;
             s->isTrigger = true;
             return o;
         },
         true,
         [](GameObject& o, int) {
             o.transform().translate({0.5f, 0, 0});
         },
         40},
    };
    for (const auto& c : cases) {
        // Each case gets its own world, so no object or event carries over to the next.
        test::TestWorld fresh;
        GameObject* zone = fresh.createObject("Zone");
        auto* zb = zone->addComponent<BoxCollider>();
        zb->size = {4, 4, 4};
        zb->isTrigger = c.zoneIsTrigger;
        zone->addComponent<TriggerLog>();
        // Two logs on one object show that the event goes to both of them and not just to the
        // first found.
        zone->addComponent<TriggerLog>();
        GameObject* mover = c.build(*this, fresh);
        mover->addComponent<TriggerLog>();
        bool sawInside = false;
        for (int i = 0; i < c.frames; ++i) {
            c.move(*mover, i);
            fresh.frame();
            // A size of 1 means the enter has arrived and the exit has not. If both came in one
            // frame the list would jump from 0 to 2 and sawInside would stay false.
            if (eventsOf(*zone).size() == 1) sawInside = true;
        }
        EXPECT_TRUE(sawInside) << c.name << ": enter comes frames before exit";
        Events zoneSide{"enter:Mover", "exit:Mover"}, moverSide{"enter:Zone", "exit:Zone"};
        // Whole lists are compared, so a repeated, missing or swapped event fails as well.
        EXPECT_EQ(eventsOf(*zone, 0), zoneSide) << c.name;
        EXPECT_EQ(eventsOf(*zone, 1), zoneSide) << c.name;
        EXPECT_EQ(eventsOf(*mover), moverSide) << c.name;
    }
}

TEST_F(PhysicsTest, ColliderLeavingInsideATriggerSendsExitToTheSurvivorOnly) {
    struct Case {
        const char* name;
        void (*leave)(GameObject& probe, World& w);
        bool comesBack;  // re-enabled inside, it enters again
    } cases[] = {
        {"object deactivated", [](GameObject& p, World&) { p.setActive(false); }, true},
        {"collider disabled", [](GameObject& p, World&) { p.getComponent<SphereCollider>()->setEnabled(false); }, true},
        {"object destroyed", [](GameObject& p, World& w) { w.destroy(&p); }, false},
    };
    for (const auto& c : cases) {
        test::TestWorld fresh;
        GameObject* zone = fresh.createObject("Zone");
        auto* zb = zone->addComponent<BoxCollider>();
        zb->size = {4, 4, 4};
        zb->isTrigger = true;
        zone->addComponent<TriggerLog>();
        // Held through a Ref because one case destroys the object, and the handle is asked
        // afterwards whether it is empty.
        Ref<GameObject> probe = fresh.createObject("Probe");
        probe->addComponent<SphereCollider>();
        probe->addComponent<TriggerLog>();
        fresh.frame();
        ASSERT_EQ(eventsOf(*zone), Events{"enter:Probe"}) << c.name;

        c.leave(*probe, fresh);
        // Three frames rather than one, so an exit sent again on a later frame would show up.
        fresh.runFrames(3);
        EXPECT_EQ(eventsOf(*zone), (Events{"enter:Probe", "exit:Probe"})) << c.name;
        // A destroyed probe must not be dereferenced: its log is gone with it, so the loop moves
        // on before reading it.
        if (!c.comesBack) {
            EXPECT_TRUE(probe.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(eventsOf(*probe), Events{"enter:Zone"}) << c.name << ": the leaving side hears nothing";
        // The cases switch off either the object or the collider. Turning both on undoes either
        // one.
        probe->setActive(true);
        probe->getComponent<SphereCollider>()->setEnabled(true);
        fresh.frame();
        EXPECT_EQ(eventsOf(*zone), (Events{"enter:Probe", "exit:Probe", "enter:Probe"})) << c.name;
    }
}

TEST_F(PhysicsTest, TriggerIgnoresItsOwnObjectAndBodyAndBlocksNothing) {
    ground();
    // A vehicle-like body: a solid box on the root, a trigger on a child, resting on the ground.
    GameObject* car = place("Car", {0, 0.5f, 0});
    car->addComponent<BoxCollider>();
    body(car);
    GameObject* sensor = place("Sensor", {0, 0.5f, 0}, car);
    auto* s = sensor->addComponent<SphereCollider>();
    // Around a height of 0.5 this reaches down to -0.25, so the sensor overlaps both the car's own
    // box and the ground. Only the ground may appear in its log.
    s->radius = 0.75f;
    s->isTrigger = true;
    sensor->addComponent<TriggerLog>();
    car->addComponent<TriggerLog>();
    // A trigger above a falling crate does not stop it.
    box("Zone", {5, 3, 0}, {3, 1, 3}, /*trigger=*/true)->addComponent<TriggerLog>();
    // Falls from 6 through the zone, which spans 2.5 to 3.5, and rests with its centre at 0.5 and
    // its top at 1, so it has left the zone again.
    GameObject* crate = box("Crate", {5, 6, 0}, {1, 1, 1});
    body(crate);
    w.runSeconds(2);
    EXPECT_TRUE(eventsOf(*car).empty());
    EXPECT_EQ(eventsOf(*sensor), Events{"enter:Ground"}) << "the ground is another object";
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
    GameObject* zone = w.findByPath("Zone");
    EXPECT_EQ(eventsOf(*zone), (Events{"enter:Crate", "exit:Crate"}));
}

TEST_F(PhysicsTest, FailingTriggerHandlerIsLoggedAndTheOthersStillRun) {
    GameObject* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, /*trigger=*/true);
    // Added before the log, so the log's entry shows that the throw did not end the delivery.
    auto* faulty = zone->addComponent<Faulty>();
    zone->addComponent<TriggerLog>();
    sphere("Probe", {0, 0, 0}, 0.5f);
    w.frame();
    EXPECT_EQ(eventsOf(*zone), Events{"enter:Probe"});
    // The whole log is compared: one failure gives one line, naming the object, the component, the
    // step and the message.
    EXPECT_EQ(w.log().lines(), std::vector<std::string>{"Engine error: Zone#Faulty onTriggerEnter: nothing to enter"});
    EXPECT_EQ(faulty->step, "onTriggerEnter");
    // The step name has to be cleared even though the handler was left by an exception.
    EXPECT_STREQ(w.currentStep(), "");
}
