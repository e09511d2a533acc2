// A suspended world, as a phone suspends an app under a full-screen advert: while a service
// says so, frames run only the input, events and render phases; no start, update, delayed
// call, routine or timed destroy runs; game and real time hold while the device's clock runs
// on; everything picks up where it stood once the service lets go.
#include "platform/core/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace ts::test {
namespace {

// Suspends the world while `on`, and notes each phase it is called for.
class Suspender : public Service {
public:
    explicit Suspender(World&) {}
    bool suspendsWorld() const override { return on; }
    void phase(Phase p) override { phases.push_back(p); }
    bool on = false;
    std::vector<Phase> phases;
};

// Counts its callbacks and keeps a delayed call and a routine waiting in game time.
class Ticker : public Component {
    TS_COMPONENT(Ticker)
public:
    void start() override {
        ++starts;
        startedAt = world().time().time;
        invoke("Ring", 1);
        world().startRoutine(*this, wait());
    }
    void update() override { ++updates; }
    void lateUpdate() override { ++lateUpdates; }
    void Ring() { ringAt = world().time().time; }
    Routine wait() {
        co_await waitSeconds(2);
        resumedAt = world().time().time;
    }
    int starts = 0, updates = 0, lateUpdates = 0;
    double startedAt = -1, ringAt = -1, resumedAt = -1;
};
TS_REGISTER(Ticker, Component) { ops("Ring", &Ticker::Ring); }

TEST(Suspension, OnlyInputEventsAndRenderRunAndTimeHolds) {
    TestWorld w;
    auto& s = w.service<Suspender>();
    auto* t = w.add<Ticker>("ticker");
    w.runFrames(30);  // half a second in: the call rings at 1 s, the routine resumes at 2 s
    EXPECT_EQ(t->starts, 1);
    EXPECT_EQ(t->updates, 30);
    const double time = w.time().time, real = w.time().realtime, device = w.time().deviceTime;
    const auto frames = w.time().frameCount;

    s.on = true;
    s.phases.clear();
    w.runFrames(120);  // two seconds of the device's clock
    EXPECT_TRUE(w.suspended());
    EXPECT_EQ(t->updates, 30);
    EXPECT_EQ(t->lateUpdates, 30);
    EXPECT_EQ(t->ringAt, -1);
    EXPECT_EQ(t->resumedAt, -1);
    EXPECT_EQ(w.time().time, time);
    EXPECT_EQ(w.time().realtime, real);
    EXPECT_EQ(w.time().deltaTime, 0);
    EXPECT_EQ(w.time().unscaledDeltaTime, 0);
    EXPECT_NEAR(w.time().deviceTime - device, 2, 1e-4);
    EXPECT_FLOAT_EQ(w.time().deviceDeltaTime, 1.f / 60);
    EXPECT_EQ(w.time().frameCount, frames + 120);
    ASSERT_EQ(s.phases.size(), 3u * 120);
    EXPECT_EQ((std::vector<Phase>(s.phases.begin(), s.phases.begin() + 3)),
              (std::vector<Phase>{Phase::Input, Phase::Events, Phase::Render}));

    // Let go: the game goes on from where it stood, its timers owing what they owed.
    s.on = false;
    w.frame();
    EXPECT_FALSE(w.suspended());
    EXPECT_EQ(t->updates, 31);
    w.runSeconds(0.5f);
    EXPECT_NEAR(t->ringAt - t->startedAt, 1, 1e-4);
    EXPECT_EQ(t->resumedAt, -1);
    w.runSeconds(1);
    EXPECT_NEAR(t->resumedAt - t->startedAt, 2, 1e-4);
    EXPECT_NEAR(w.time().realtime - real, 1.5 + 1.0 / 60, 1e-4);
}

TEST(Suspension, ObjectsMadeOrDestroyedBeforeItWaitForTheWorldToGoOn) {
    TestWorld w;
    auto& s = w.service<Suspender>();
    GameObject* doomed = w.createObject("doomed");
    w.destroy(doomed, 0.1f);
    auto* late = w.add<Ticker>("late");  // starts in its first frame
    s.on = true;
    w.runFrames(30);
    EXPECT_EQ(late->starts, 0);
    EXPECT_NE(w.findByPath("doomed"), nullptr) << "a timed destroy ran while the world was suspended";
    s.on = false;
    w.frame();
    EXPECT_EQ(late->starts, 1);
    w.runSeconds(0.2f);
    EXPECT_EQ(w.findByPath("doomed"), nullptr);
}

TEST(Suspension, TheRequestIsReadWhenTheFrameStarts) {
    TestWorld w;
    auto& s = w.service<Suspender>();
    EXPECT_FALSE(w.suspendRequested());
    s.on = true;
    EXPECT_TRUE(w.suspendRequested());
    EXPECT_FALSE(w.suspended()) << "no frame has run suspended yet";
    w.frame();
    EXPECT_TRUE(w.suspended());
    s.on = false;
    EXPECT_TRUE(w.suspended()) << "the last frame was";
    w.frame();
    EXPECT_FALSE(w.suspended());
}

}  // namespace
}  // namespace ts::test
