// What frame code finds things by instead of searching the scene: the World's lists of enabled
// components (in the order they were enabled; leaving on disable, deactivation and destruction;
// a walk sees the list as it began), its index of tags (what findAllWithTag finds, after the
// scene's objects change), scene order, and the count of scene-wide searches made on the
// frame's path, with their callers.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ts::test {
namespace {

class Listed : public Component {
    TS_COMPONENT(Listed)
};
TS_REGISTER(Listed, Component) { ops.listEnabled(); }

class ListedKind : public Listed {
    TS_COMPONENT(ListedKind)
};
TS_REGISTER(ListedKind, Listed) {}

class Unlisted : public Component {
    TS_COMPONENT(Unlisted)
};
TS_REGISTER(Unlisted, Component) {}

std::vector<std::string> names(const World& w) {
    std::vector<std::string> out;
    for (Listed* c : w.enabled<Listed>()) out.push_back(c->gameObject().name);
    return out;
}

using Names = std::vector<std::string>;

TEST(EnabledLists, HoldTheEnabledComponentsInTheOrderTheyWereEnabled) {
    TestWorld w;
    auto* a = w.add<Listed>("A");
    auto* b = w.add<ListedKind>("B");  // a kind of Listed is on its list
    auto* c = w.add<Listed>("C");
    w.add<Listed>("D", &c->gameObject());
    w.createTemplateObject("Template")->addComponent<Listed>();  // templates never are
    EXPECT_EQ(names(w), (Names{"A", "B", "C", "D"}));

    a->setEnabled(false);
    EXPECT_EQ(names(w), (Names{"B", "C", "D"}));
    c->gameObject().setActive(false);  // its child goes with it
    EXPECT_EQ(names(w), (Names{"B"}));
    a->setEnabled(true);  // back, at the end
    c->gameObject().setActive(true);
    EXPECT_EQ(names(w), (Names{"B", "A", "C", "D"}));
    w.frame();

    w.destroy(&b->gameObject());
    w.frame();  // gone at the end of the frame
    EXPECT_EQ(names(w), (Names{"A", "C", "D"}));
    EXPECT_EQ(w.firstEnabled<Listed>(), a);
}

TEST(EnabledLists, AWalkSeesTheListAsItBegan) {
    TestWorld w;
    auto* a = w.add<Listed>("A");
    auto* b = w.add<Listed>("B");
    std::vector<std::string> seen, inner;
    for (Listed* c : w.enabled<Listed>()) {
        seen.push_back(c->gameObject().name);
        if (c == a) {
            b->setEnabled(false);   // skipped from here on
            w.add<Listed>("Late");  // seen by the next walk
            for (Listed* d : w.enabled<Listed>()) inner.push_back(d->gameObject().name);
        }
    }
    EXPECT_EQ(seen, (Names{"A"}));
    EXPECT_EQ(inner, (Names{"A", "Late"}));
    EXPECT_EQ(names(w), (Names{"A", "Late"}));
}

TEST(EnabledLists, ATypeWithoutAListIsAnEngineError) {
    TestWorld w;
    w.add<Unlisted>("U");
    EXPECT_THROW((void)w.enabled<Unlisted>(), EngineError);
}

TEST(TagIndex, FindsWhatTheSearchFindsAsTheSceneChanges) {
    TestWorld w;
    auto tagged = [&](const std::string& tag) {
        std::vector<GameObject*> out;
        w.forEachWithTag(tag, [&](GameObject& o) { out.push_back(&o); });
        return out;
    };
    GameObject* a = w.createObject("A");
    a->tag = "Enemy";
    GameObject* holder = w.createObject("Holder");
    GameObject* b = w.createObject("B", holder);
    b->tag = "Enemy";
    GameObject* p = w.createObject("P");
    p->tag = "Player";
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"made", [] {}},
        {"a holder switched off", [&] { holder->setActive(false); }},
        {"switched on again", [&] { holder->setActive(true); }},
        {"one more made", [&] { w.createObject("C")->tag = "Enemy"; }},
        {"one destroyed",
         [&] {
             w.destroy(a);
             w.frame();
         }},
        {"moved under another", [&] { b->setParent(p); }},
    };
    for (const Step& s : steps) {
        s.change();
        for (const char* tag : {"Enemy", "Player", "None"})
            EXPECT_EQ(tagged(tag), w.findAllWithTag(tag)) << s.what << ", " << tag;
    }
}

TEST(SceneOrder, ParentsComeBeforeChildrenAndSiblingsInOrder) {
    TestWorld w;
    GameObject* r1 = w.createObject("R1");
    GameObject* r2 = w.createObject("R2");
    GameObject* c1 = w.createObject("C1", r1);
    GameObject* c2 = w.createObject("C2", r1);
    GameObject* g = w.createObject("G", c2);
    struct Case {
        GameObject *a, *b;
        bool before;
    };
    for (const Case& c :
         {Case{r1, r2, true}, Case{r2, r1, false}, Case{r1, c1, true}, Case{c1, r1, false}, Case{c1, c2, true},
          Case{g, c1, false}, Case{c1, g, true}, Case{g, r2, true}, Case{r2, g, false}, Case{g, g, false}})
        EXPECT_EQ(w.sceneOrderBefore(*c.a, *c.b), c.before) << c.a->name << " before " << c.b->name;
}

// A component that searches the scene from the step it is told to.
class Searcher : public Component {
    TS_COMPONENT(Searcher)
public:
    std::string in;
    void awake() override { search("awake"); }
    void start() override { search("start"); }
    void update() override { search("update"); }
    void lateUpdate() override { search("lateUpdate"); }
    void search(const char* step) {
        if (in == step) (void)world().findAllWithTag("Enemy");
    }
};
TS_REGISTER(Searcher, Component) {}

class SearchingService : public Service {
public:
    explicit SearchingService(World& w) : w_(w) {}
    void phase(Phase p) override {
        if (p == Phase::Animation) (void)w_.findObjectOfType<Listed>();
    }
    World& w_;
};

TEST(FrameSearches, AreCountedOnTheFramesPathWithTheirCaller) {
    struct Case {
        const char* step;
        std::uint64_t perFrame;
        const char* caller;
    };
    for (const Case& c : {Case{"update", 1, "Seeker#Searcher update: findAllWithTag"},
                          Case{"lateUpdate", 1, "Seeker#Searcher lateUpdate: findAllWithTag"}, Case{"start", 0, ""},
                          Case{"awake", 0, ""}}) {
        TestWorld w;
        w.add<Searcher>("Seeker")->in = c.step;
        (void)w.findAllWithTag("Enemy");  // outside a frame: set-up, tools, tests
        w.runFrames(3);
        EXPECT_EQ(w.frameSearches().count, 3 * c.perFrame) << c.step;
        if (c.perFrame) {
            EXPECT_EQ(w.frameSearches().callers, std::vector<std::string>{c.caller}) << c.step;
        }
    }
    TestWorld w;
    w.service<SearchingService>();
    w.runFrames(2);
    EXPECT_EQ(w.frameSearches().count, 2u);
    EXPECT_EQ(w.frameSearches().callers, std::vector<std::string>{"(engine) phase: findObjectOfType"});
}

}  // namespace
}  // namespace ts::test
