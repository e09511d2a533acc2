// Components for the fuzz targets' scenes: one field of every kind a file can set, and
// operations a scenario can call that create, copy and destroy objects, so the inputs reach
// references, copies and delayed calls as well as plain values.
#pragma once

#include "platform/core/SettingsStore.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"

#include <string>
#include <vector>

namespace fuzzing {

enum class Mood : int { Calm = 0, Busy = 1, Wild = 2 };

struct Step {
    int Count = 0;
    float Delay = 0;
    ts::Ref<ts::GameObject> Spawn;
    int done = 0;
    void describe(ts::Fields& f) {
        f("Count", Count);
        f("Delay", Delay);
        f("Spawn", Spawn);
        f.state("done", done);
    }
};

class Gadget : public ts::Component {
    TS_COMPONENT(Gadget)
public:
    int Count = 0;
    float Ratio = 0;
    bool Flag = false;
    std::string Title;
    ts::Vec2 Size{0, 0};
    ts::Vec3 Offset{0, 0, 0};
    ts::Color Tint;
    ts::Quat Facing{1, 0, 0, 0};
    Mood Behaviour = Mood::Calm;
    ts::Ref<ts::GameObject> Target;
    ts::Ref<ts::Text> Label;
    ts::Ref<Gadget> Next;
    ts::Ref<ts::GameObject> Prefab;
    std::vector<int> Values;
    std::vector<std::string> Names;
    std::vector<ts::Ref<ts::GameObject>> Others;
    Step Single;
    std::vector<Step> Steps;
    int ticks = 0;

    void describe(ts::Fields& f) override;
    void update() override { ++ticks; }

    void Bump(int by) { Count = ts::addSaturating(Count, by); }  // any input may call it
    void Scale(float by) { Ratio *= by; }
    void Say(std::string what) { world().log().write("say " + what); }
    void Toggle() { Flag = !Flag; }
    void Spawn();
    void Kill() { world().destroy(&gameObject()); }
    void Later() { invoke("Toggle", 0.5f); }
    void Open() {
        if (Target) Target->setActive(!Target->activeSelf());
    }
};

}  // namespace fuzzing
