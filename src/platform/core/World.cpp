// The World's construction and teardown, the current world (the newest one made) and the
// class-wide resets every new World runs. The rest is split by concern: objects
// (WorldObjects.cpp), their life cycle (WorldLifeCycle.cpp), calls by name and waits
// (WorldCalls.cpp), the frame (WorldFrame.cpp), scenes (WorldScenes.cpp) and the searches of
// the scene (WorldSearches.cpp). See World.h for the order of one frame.
#include "platform/core/World.h"

namespace ts {

namespace {
World* gCurrent = nullptr;

std::vector<void (*)()>& staticResets() {
    static std::vector<void (*)()> v;
    return v;
}
}  // namespace

World::World() : store_(std::make_shared<MemorySettingsStore>()) {
    // Worlds can nest: the newest becomes current and the destructor puts the one before it back.
    // The static resets run for each new world, after gCurrent is set, so a reset that asks for
    // World::current() gets this one.
    previous_ = gCurrent;
    gCurrent = this;
    for (auto fn : staticResets()) fn();
}

World::~World() {
    // Objects leave first (their onDisable/onDestroy may still use services), then services.
    for (auto& r : roots_) destroyTreeCallbacks(*r);
    // Routines still waiting are freed while the objects exist, since destroying a coroutine frame
    // runs the destructors of its locals, and those may still refer to objects. The objects
    // themselves go only after the services have shut down.
    for (auto& w : waits_)
        if (w.handle) w.handle.destroy();
    waits_.clear();
    for (auto& [t, s] : services_) s->shutdown();
    roots_.clear();
    templates_.clear();
    services_.clear();
    if (gCurrent == this) gCurrent = previous_;
}

World& World::current() {
    if (!gCurrent) throwEngineError("no world is running");
    return *gCurrent;
}
World* World::currentOrNull() { return gCurrent; }

void World::addStaticReset(void (*fn)()) { staticResets().push_back(fn); }

}  // namespace ts
