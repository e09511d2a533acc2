// Spawner: places copies of enemy templates on the ground inside a rectangle around itself,
// once at start and then at most every TimeSpawn seconds of game time, while fewer than
// MaxSpwawn of its copies are alive. The battle writes MaxSpwawn from the level.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <vector>

class Spawner : public ts::Component {
    TS_COMPONENT(Spawner)

    bool SpawnOnStart = true;
    float TimeSpawn = 120.0f;
    std::vector<ts::Ref<ts::GameObject>> Object;
    int MaxSpwawn = 3;
    ts::Vec3 Offset{0, 0.1f, 0};

    void describe(ts::Fields& f) override {
        f("SpawnOnStart", SpawnOnStart);
        f("TimeSpawn", TimeSpawn);
        f("Object", Object);
        f("MaxSpwawn", MaxSpwawn);
        f("Offset", Offset);
        f.state("timeTemp", timeTemp);
        f.state("spwnedList", spwnedList);
        f.state("ObjectsNumber", ObjectsNumber);
    }

private:
    float timeTemp = 0;
    std::vector<ts::Ref<ts::GameObject>> spwnedList;
    int ObjectsNumber = 0;
};
