// Screen overlays: every component of a type drawn over the frame is on the World's list of
// ScreenOverlay from its enabling to its disabling, in the order enabled, so the window finds
// them without a search and without knowing their types.
#include "platform/render/ScreenOverlay.h"

#include "platform/core/GameObject.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace rendertest {

using namespace ts;

// A marker disc at its own place.
class MarkerOverlay : public ScreenOverlay {
    TS_COMPONENT(MarkerOverlay)
public:
    Vec2 at{0, 0};
    void drawOverlay(Vec2, ScreenShapes& out) const override { out.disc(at, 4, {1, 1, 1, 1}); }
};

TS_REGISTER(MarkerOverlay, ScreenOverlay) {}

}  // namespace rendertest

namespace ts::test {
namespace {

using rendertest::MarkerOverlay;

// The places of the discs the listed overlays draw, walking the list as the window does.
std::vector<Vec2> drawn(const World& w) {
    ScreenShapes shapes;
    for (const ScreenOverlay* o : w.enabled<ScreenOverlay>()) o->drawOverlay({1280, 720}, shapes);
    std::vector<Vec2> at;
    for (const ScreenShape& s : shapes.shapes) at.push_back(s.a);
    return at;
}

TEST(ScreenOverlay, ListedWhileEnabledOnAnActiveObjectInTheOrderEnabled) {
    TestWorld w;
    MarkerOverlay* a = w.add<MarkerOverlay>("A");
    a->at = {1, 0};
    MarkerOverlay* b = w.add<MarkerOverlay>("B");
    b->at = {2, 0};
    EXPECT_EQ(drawn(w), (std::vector<Vec2>{{1, 0}, {2, 0}}));

    a->setEnabled(false);
    EXPECT_EQ(drawn(w), (std::vector<Vec2>{{2, 0}}));
    a->setEnabled(true);  // enabled again: after the one that stayed
    EXPECT_EQ(drawn(w), (std::vector<Vec2>{{2, 0}, {1, 0}}));

    b->gameObject().setActive(false);
    EXPECT_EQ(drawn(w), (std::vector<Vec2>{{1, 0}}));
    w.destroy(&a->gameObject());
    w.frame();
    EXPECT_TRUE(drawn(w).empty());
}

TEST(ScreenOverlay, ATemplateIsNeverListed) {
    TestWorld w;
    GameObject* t = w.createTemplateObject("Marker");
    t->addComponent<MarkerOverlay>();
    EXPECT_TRUE(drawn(w).empty());
    GameObject* copy = w.instantiate(*t);
    copy->getComponent<MarkerOverlay>()->at = {3, 3};
    EXPECT_EQ(drawn(w), (std::vector<Vec2>{{3, 3}}));
}

}  // namespace
}  // namespace ts::test
