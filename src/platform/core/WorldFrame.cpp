// The World's frame: the services' phases and the components' updates in their fixed order,
// a suspended frame's short order, the update lists rebuilt (with the index of tags) after
// the scene changed, and the end of the frame's destroys. See World.h for the order.
#include "platform/core/World.h"

#include <algorithm>

namespace ts {

void World::servicesPhase(Phase p) {
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->phase(p);
}

bool World::anyServiceSuspends() const {
    for (const auto& [t, s] : services_)
        if (s->suspendsWorld()) return true;
    return false;
}

void World::frame() {
    inFrame_ = true;
    float udt = time_.fixedStep > 0 ? time_.fixedStep : std::min(realDelta_, time_.maximumDeltaTime);
    time_.deviceDeltaTime = udt;
    time_.deviceTime += udt;
    ++time_.frameCount;
    suspended_ = anyServiceSuspends();
    if (suspended_) {
        // The app is in the background: the device reads the input (for what is on top of
        // it), the ad network runs on its own clock and the last picture stays on screen.
        time_.unscaledDeltaTime = 0;
        time_.deltaTime = 0;
        servicesPhase(Phase::Input);
        servicesPhase(Phase::Events);
        servicesPhase(Phase::Render);
        store_->flushPending();
        inFrame_ = false;
        return;
    }
    time_.unscaledDeltaTime = udt;
    time_.realtime += udt;
    time_.deltaTime = udt * time_.timeScale;
    time_.time += time_.deltaTime;

    servicesPhase(Phase::Input);
    servicesPhase(Phase::Events);
    servicesPhase(Phase::Physics);
    runStart();
    runUpdate(false);
    runDelayed();
    servicesPhase(Phase::Navigation);
    servicesPhase(Phase::Animation);
    runUpdate(true);
    servicesPhase(Phase::UI);
    servicesPhase(Phase::Render);
    servicesPhase(Phase::EndOfFrame);
    endOfFrame();
    store_->flushPending();
    inFrame_ = false;
}

void World::rebuildOrder() {
    updateOrder_.clear();
    lateOrder_.clear();
    // The index of tags comes up to date in the same walk.
    const bool tags = tagsDirty_;
    if (tags)
        for (auto& [tag, list] : tagged_) list.clear();
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (tags && !o.tag.empty()) tagged_[o.tag].push_back(&o);
        for (auto& c : o.components_) {
            unsigned cb = c->type().callbacks;
            if (cb & kHasUpdate) updateOrder_.push_back(c.get());
            if (cb & kHasLateUpdate) lateOrder_.push_back(c.get());
        }
        for (auto& ch : o.children_) self(self, *ch);
    };
    for (auto& r : roots_) walk(walk, *r);
    orderDirty_ = false;
    tagsDirty_ = false;
}

namespace {
constexpr std::size_t kFetchAhead = 8;  // components between a fetch and its use
inline void fetchTwoLines(const void* p) {
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}
}  // namespace

void World::runUpdate(bool late) {
    if (orderDirty_) rebuildOrder();
    // Components made during this phase are not in the list; nothing is freed before the
    // end of the frame, so the pointers stay valid throughout.
    std::vector<Component*>& order = late ? lateOrder_ : updateOrder_;
    const char* step = late ? "lateUpdate" : "update";
    const std::size_t n = order.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A crowd's components and objects lie all over the heap: the component two steps
        // ahead is fetched, and the object of the one a step ahead (its component fetched
        // by then), while this one runs; the first two cache lines of each.
        if (i + kFetchAhead * 2 < n) fetchTwoLines(order[i + kFetchAhead * 2]);
        if (i + kFetchAhead < n) fetchTwoLines(order[i + kFetchAhead]->object_);
        Component* c = order[i];
        // Between onEnable and onDisable is enabled on an active object: one flag read, not
        // a walk up the object's parents (a crowd's objects lie all over the heap).
        if (!c->started_ || !c->enableCalled_ || c->object_->destroyed_) continue;
        if (late) guarded(c, step, [&] { c->lateUpdate(); });
        else guarded(c, step, [&] { c->update(); });
    }
}

void World::endOfFrame() {
    if (!timedDestroy_.empty()) {
        std::vector<TimedDestroy> keep;
        for (auto& t : timedDestroy_) {
            if (t.due <= time_.time) destroy(static_cast<GameObject*>(t.target.base()));
            else if (!t.target.empty()) keep.push_back(t);
        }
        timedDestroy_.swap(keep);
    }
    if (!pendingComponentDestroy_.empty()) {
        std::vector<Ref<Component>> list(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end());
        pendingComponentDestroy_.clear();
        for (auto& r : list) {
            Component* c = r.get();
            if (!c) continue;
            if (c->enableCalled_) disableComponent(*c);
            if (c->awoken_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
            auto& comps = c->object_->components_;
            std::erase_if(comps, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            markDirty();
        }
    }
    while (!pendingDestroy_.empty()) {
        std::vector<Ref<GameObject>> list(pendingDestroy_.begin(), pendingDestroy_.end());
        pendingDestroy_.clear();
        for (auto& r : list)
            if (GameObject* o = r.get()) removeNow(o);
    }
    if (pendingScene_) applySceneLoad();
}

}  // namespace ts
