// Small components for the scene-file tests: one field of every kind a scene can set, a
// component hierarchy for component references, and counters of live instances and awakes so
// a test can tell that nothing half-built survived a failed load.
#pragma once

#include "platform/core/World.h"

#include <string>
#include <vector>

namespace serialtest {

using namespace ts;

enum class Mode : int { Idle = 0, Chase = 1, Bite = 2 };

struct Wave {
    int Count = 0;
    float Delay = 0;
    Ref<GameObject> Spawn;
    int spawned = 0;
    void describe(Fields& f) {
        f("Count", Count);
        f("Delay", Delay);
        f("Spawn", Spawn);
        f.state("spawned", spawned);
    }
};

class Marker : public Component {
    TS_COMPONENT(Marker)
public:
    int Id = 0;
    void describe(Fields& f) override { f("Id", Id); }
};

class SpecialMarker : public Marker {
    TS_COMPONENT(SpecialMarker)
};

class Other : public Component {
    TS_COMPONENT(Other)
};

class Probe : public Component {
    TS_COMPONENT(Probe)
public:
    Probe() { ++alive; }
    ~Probe() override { --alive; }

    int Count = 0;
    float Speed = 0;
    bool Armed = false;
    std::string Label;
    Vec2 Size{0, 0};
    Vec3 Offset{0, 0, 0};
    Color Tint;
    Quat Facing{1, 0, 0, 0};
    Mode Behaviour = Mode::Idle;
    Ref<GameObject> Target;
    Ref<Marker> MarkerRef;
    std::vector<Ref<GameObject>> Targets;
    std::vector<Ref<Marker>> Markers;
    std::vector<int> Numbers;
    std::vector<std::string> Names;
    Wave Single;
    std::vector<Wave> Waves;
    Ref<GameObject> Prefab;
    int hits = 0;

    std::string targetAtAwake;  // what Target read when awake ran

    void describe(Fields& f) override {
        f("Count", Count);
        f("Speed", Speed);
        f("Armed", Armed);
        f("Label", Label);
        f("Size", Size);
        f("Offset", Offset);
        f("Tint", Tint);
        f("Facing", Facing);
        f("Behaviour", Behaviour);
        f("Target", Target);
        f("MarkerRef", MarkerRef);
        f("Targets", Targets);
        f("Markers", Markers);
        f("Numbers", Numbers);
        f("Names", Names);
        f("Single", Single);
        f("Waves", Waves);
        f("Prefab", Prefab);
        f.state("hits", hits);
    }
    void awake() override {
        ++awakes;
        targetAtAwake = Target ? Target->name : "empty";
    }

    static inline int alive = 0;
    static inline int awakes = 0;
};

// A vehicle-like template root: references into its own tree and to another template.
class Vehicle : public Component {
    TS_COMPONENT(Vehicle)
public:
    float Speed = 0;
    Ref<GameObject> Body;
    Ref<GameObject> Corpse;
    void describe(Fields& f) override {
        f("Speed", Speed);
        f("Body", Body);
        f("Corpse", Corpse);
    }
};

class Launcher : public Component {
    TS_COMPONENT(Launcher)
public:
    float FireRate = 1;
    Ref<GameObject> Owner;
    Ref<Marker> Muzzle;
    void describe(Fields& f) override {
        f("FireRate", FireRate);
        f("Owner", Owner);
        f("Muzzle", Muzzle);
    }
    void awake() override { ++awakes; }
    static inline int awakes = 0;
};

}  // namespace serialtest
