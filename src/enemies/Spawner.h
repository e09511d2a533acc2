// Spawner: places copies of enemy templates on the ground inside a rectangle around itself,
// once at start and then at most every TimeSpawn seconds of game time, while fewer than
// MaxSpwawn of its copies are alive. The battle writes MaxSpwawn from the level.
//
// The alive count walks only the copies still alive: spwnedList keeps the live copies, in
// spawn order, and each count drops the ones that are gone. So an attempt costs the live
// copies (at most about MaxSpwawn), never every copy made during the battle.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Gizmos.h"

#include <vector>

class Spawner : public ts::Component {
    TS_COMPONENT(Spawner)

    bool SpawnOnStart = true;
    float TimeSpawn = 120.0f;                     // seconds of game time between spawns
    std::vector<ts::Ref<ts::GameObject>> Object;  // the templates to choose from
    int MaxSpwawn = 3;                            // most copies alive at once
    ts::Vec3 Offset{0, 0.1f, 0};                  // added to the ground point under the chosen spot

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

    void start() override;
    void update() override;
    // The marker: a blue dot at the spawner and the outline of its spawn area.
    void drawGizmos(ts::Gizmos& g) override;

    // One spawn attempt.
    void Spawn();
    // Recounts ObjectsNumber, dropping the copies that are gone.
    void ObjectExistCheck();
    // Where a copy lands for a candidate point: the first collider straight below, lifted by
    // Offset; the point itself when nothing is below.
    ts::Vec3 DetectGround(const ts::Vec3& position);

    int aliveCount() const { return ObjectsNumber; }
    const std::vector<ts::Ref<ts::GameObject>>& liveCopies() const { return spwnedList; }

private:
    float timeTemp = 0;                               // game time of the last attempt the limit did not stop
    std::vector<ts::Ref<ts::GameObject>> spwnedList;  // the live copies, oldest first
    int ObjectsNumber = 0;
};
