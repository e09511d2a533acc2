// The render service: headless worlds keep the null renderer, which gathers and draws
// nothing; an installed back end gets the frame in every render phase.
#include "platform/render/NullRenderer.h"
#include "platform/render/RenderService.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

// A back end that keeps what it was given.
class KeepingRenderer : public Renderer {
public:
    const char* name() const override { return "keeping"; }
    bool drawsFrames() const override { return true; }
    void render(const RenderFrame& f) override {
        ++frames;
        // These describe the latest frame only, while the counter above adds up over all of them.
        batches = f.opaque.size();
        instances = f.instanceCount();
        viewport = f.viewport;
    }
    RenderStats stats() const override {
        RenderStats s;
        s.frames = static_cast<std::uint64_t>(frames);
        return s;
    }
    int frames = 0;
    std::size_t batches = 0, instances = 0;
    Vec2 viewport{0, 0};
};

void populate(TestWorld& w) {
    // The boxes share five places, x from 0 to 4, ten at each, all at z = 0 and ten units from the
    // camera.
    w.add<Camera>("Camera")->transform().setPosition({0, 0, -10});
    for (int i = 0; i < 50; ++i)
        w.add<MeshRenderer>("Box" + std::to_string(i))->transform().setPosition({float(i % 5), 0, 0});
}

TEST(RenderService, HeadlessGathersNothingAndCountsNothing) {
    TestWorld w;
    populate(w);
    RenderService& r = w.service<RenderService>();
    EXPECT_STREQ(r.renderer().name(), "null");
    w.runFrames(3);
    EXPECT_EQ(r.lastFrame().renderers, 0);
    EXPECT_EQ(r.lastFrame().instanceCount(), 0u);
    RenderStats s = r.stats();
    EXPECT_EQ(s.frames, 0u);
    EXPECT_EQ(s.drawCalls, 0);
    EXPECT_EQ(s.instances, 0);
}

TEST(RenderService, AnInstalledBackEndDrawsEveryFrame) {
    TestWorld w;
    populate(w);
    RenderService& r = w.service<RenderService>();
    auto keeping = std::make_unique<KeepingRenderer>();
    // Taken before the move, since the service then owns the back end. The pointer is good only
    // until another renderer is installed, so it is not read after setRenderer(nullptr).
    KeepingRenderer* k = keeping.get();
    r.setRenderer(std::move(keeping));
    ASSERT_TRUE(r.setViewport({800, 600}));
    w.runFrames(4);
    EXPECT_EQ(k->frames, 4);
    // The boxes differ only in name and position, so all 50 are expected as instances of one
    // opaque batch.
    EXPECT_EQ(k->batches, 1u);
    EXPECT_EQ(k->instances, 50u);
    EXPECT_EQ(k->viewport, Vec2(800, 600));
    EXPECT_EQ(r.lastFrame().renderers, 50);

    r.setRenderer(nullptr);  // back to headless
    EXPECT_STREQ(r.renderer().name(), "null");
    w.runFrames(1);
    // The count falls from 50 to 0, so the frame gathered for the earlier back end does not
    // linger.
    EXPECT_EQ(r.lastFrame().renderers, 0);
}

TEST(RenderService, RefusesUnusableViewports) {
    TestWorld w;
    RenderService& r = w.service<RenderService>();
    ASSERT_TRUE(r.setViewport({1024, 768}));
    // One bad side is enough to refuse: a zero, a negative, a NaN or an infinite one, each beside
    // a usable side.
    for (Vec2 bad : {Vec2(0, 720), Vec2(1280, -1), Vec2(NAN, 720), Vec2(INFINITY, 720)})
        EXPECT_FALSE(r.setViewport(bad));
    // A refused size leaves the last accepted one in force.
    EXPECT_EQ(r.viewport(), Vec2(1024, 768));
}

}  // namespace
}  // namespace ts::test
