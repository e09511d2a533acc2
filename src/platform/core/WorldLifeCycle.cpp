// The life cycle of the World's components: awake once, onEnable and onDisable as objects
// and components switch on and off, the start queue run before the first update, and
// onDestroy for a tree that leaves.
#include "platform/core/World.h"

namespace ts {

void World::activateTree(GameObject& obj) {
    if (batch_ > 0) return;  // endBatch activates everything made in the batch
    if (!obj.active_) return;
    Ref<GameObject> self(&obj);
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        if (!obj.activeInHierarchy()) return;
        awakeAndEnable(*obj.components_[i]);
        if (!self) return;
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) activateTree(*obj.children_[i]);
}

void World::deactivateTree(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->enableCalled_) disableComponent(*c);
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i)
        if (obj.children_[i]->active_) deactivateTree(*obj.children_[i]);
}

// Awake once, then onEnable if the component is enabled and its object is still active
// (its awake may have switched it off).
void World::awakeAndEnable(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(&c, "awake", [&] { c.awake(); });
    }
    if (c.enabled_ && !c.enableCalled_ && c.object_->activeInHierarchy()) enableComponent(c);
}

void World::enableComponent(Component& c) {
    if (c.enableCalled_) return;
    c.enableCalled_ = true;
    enabledLists_.enabled(c);
    guarded(&c, "onEnable", [&] { c.onEnable(); });
    if (!c.started_) queueStart(c);
}

void World::disableComponent(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    enabledLists_.disabled(c);
    guarded(&c, "onDisable", [&] { c.onDisable(); });
}

void World::queueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
}

void World::runStart() {
    std::size_t n = startQueue_.size();
    if (n == 0) return;
    std::vector<Ref<Component>> batch(startQueue_.begin(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    // (entries made while these start run stay queued for the next frame)
    startQueue_.erase(startQueue_.begin(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled() || c->object_->destroyed_) continue;
        c->started_ = true;
        if (c->type().callbacks & kHasStart) guarded(c, "start", [&] { c->start(); });
    }
}

void World::destroyTreeCallbacks(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->enableCalled_) disableComponent(*c);
    }
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->awoken_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) destroyTreeCallbacks(*obj.children_[i]);
}

void World::removeNow(GameObject* obj) {
    destroyTreeCallbacks(*obj);
    std::unique_ptr<GameObject> owned = detach(obj);
    // Dropping `owned` frees the tree; every reference to it now reads as empty.
}

}  // namespace ts
