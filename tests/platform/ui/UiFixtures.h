// Small fixtures for the widget tests: a component that records the operations a button
// calls on it (with the frame and whether that frame's lateUpdate had run), and helpers that
// build a canvas with laid-out buttons in code.
#pragma once

#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "support/TestWorld.h"

#include <string>
#include <vector>

namespace ts::test {

class Recorder : public Component {
    TS_COMPONENT(Recorder)
public:
    struct Entry {
        std::string what;
        std::int64_t frame;
        bool afterLateUpdate;
    };
    std::vector<Entry> calls;
    Ref<GameObject> hideOnPing;  // Ping hides this object, when set
    Ref<GameObject> missing;     // never set: Broken uses it

    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (auto& e : calls) v.push_back(e.what);
        return v;
    }

    void Ping() {
        note("Ping");
        if (hideOnPing) hideOnPing->setActive(false);
    }
    void TakeInt(int v) { note("int " + std::to_string(v)); }
    void TakeFloat(float v) { note("float " + formatFloat(v)); }
    void TakeBool(bool v) { note(v ? "bool true" : "bool false"); }
    void TakeText(std::string v) { note("text " + v); }
    void Broken() { missing->setActive(false); }

    void lateUpdate() override { lateFrame_ = world().time().frameCount; }

private:
    void note(std::string what) {
        std::int64_t f = world().time().frameCount;
        calls.push_back({std::move(what), f, lateFrame_ == f});
    }
    std::int64_t lateFrame_ = -1;
};

inline ButtonCall call(Component* target, std::string op, std::string kind = "", std::string arg = "") {
    ButtonCall c;
    c.target = target;
    c.operation = std::move(op);
    c.argKind = std::move(kind);
    c.argument = std::move(arg);
    return c;
}

// A canvas object at the root, reference 1280 x 720.
inline Canvas* makeCanvas(TestWorld& w, const std::string& name = "Canvas", int sortOrder = 0) {
    auto* c = w.add<Canvas>(name);
    c->sortOrder = sortOrder;
    return c;
}

// A widget object laid out from the parent's top-left corner: position and size in canvas units.
inline GameObject* makeRectObject(TestWorld& w, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size) {
    GameObject* o = w.createObject(name, parent);
    auto* r = o->addComponent<UiRect>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->anchoredPosition = topLeft;
    r->sizeDelta = size;
    return o;
}

inline Button* makeButton(TestWorld& w, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                          Recorder* target, const std::string& op = "Ping") {
    auto* b = makeRectObject(w, name, parent, topLeft, size)->addComponent<Button>();
    if (target) b->onClick.push_back(call(target, op));
    return b;
}

}  // namespace ts::test
