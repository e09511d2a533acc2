// Spawner: the spawn attempt (limit, template, whole-unit offsets, ground under the spot),
// the alive count over the live copies, the timer in game time and the marker.
#include "enemies/Spawner.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ts;

TS_REGISTER(Spawner, ts::Component) {
    ops("Spawn", &Spawner::Spawn);
    ops("ObjectExistCheck", &Spawner::ObjectExistCheck);
}

namespace {
// Half the extent in whole units, truncated towards zero. A negative scale mirrors the area,
// which covers the same ground, so its size is what counts.
int halfExtent(float scale) { return static_cast<int>(std::fabs(scale) * 0.5f); }
}  // namespace

void Spawner::start() {
    if (SpawnOnStart) Spawn();
}

void Spawner::update() {
    if (world().time().time > static_cast<double>(timeTemp) + TimeSpawn) Spawn();
}

void Spawner::Spawn() {
    ObjectExistCheck();
    if (ObjectsNumber >= MaxSpwawn) return;  // the timer is left as it was
    World& w = world();
    if (!Object.empty()) {
        Random& rnd = w.random();
        const int pick = rnd.range(0, static_cast<int>(Object.size()));
        const Vec3 scale = transform().localScale();
        const int hx = halfExtent(scale.x);
        const int hz = halfExtent(scale.z);
        // The positive edge is never reached: hx 5 gives -5 to 4; hx 0 gives 0.
        const int dx = hx > 0 ? rnd.range(-hx, hx) : 0;
        const int dz = hz > 0 ? rnd.range(-hz, hz) : 0;
        const Vec3 candidate = transform().position() + Vec3(dx, 0, dz);
        const Vec3 placement = DetectGround(candidate);
        GameObject& original = *at(Object, pick);
        if (GameObject* copy = w.instantiate(original, placement, math::identity())) spwnedList.emplace_back(copy);
    }
    timeTemp = static_cast<float>(w.time().time);
}

void Spawner::ObjectExistCheck() {
    std::erase_if(spwnedList, [](const Ref<GameObject>& r) { return r.empty(); });
    ObjectsNumber = static_cast<int>(spwnedList.size());
}

Vec3 Spawner::DetectGround(const Vec3& position) {
    RaycastHit hit;
    if (world().service<PhysicsWorld>().raycast(position, Vec3(0, -1, 0), std::numeric_limits<float>::max(), hit))
        return hit.point + Offset;
    return position;
}

void Spawner::drawGizmos(Gizmos& g) {
    g.color = Color{0, 0, 1, 1};
    g.drawSphere(transform().position(), 0.2f);
    g.drawWireCube(transform().position(), transform().localScale());
}
