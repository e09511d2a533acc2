// ObjectPool: taking, giving back and reusing template copies.
#include "platform/kits/ObjectPool.h"

#include "platform/kits/DamageBase.h"

namespace ts {

// Reuses template copies through two maps: idle_ lists the waiting copies under their template's
// uid, and copies_ records each copy made here under its own uid. take pops a waiting copy or
// instantiates a new one, and giveBack reads the template's uid from copies_ to know which list
// the copy joins. Both hold references, so a copy destroyed elsewhere is passed over rather than
// handed out.
GameObject* ObjectPool::take(const GameObject& original, const Vec3& position, const Quat& rotation) {
    auto& idle = idle_[original.uid()];
    while (!idle.empty()) {
        GameObject* obj = idle.back().get();
        idle.pop_back();
        if (!obj || obj->destroyed()) continue;
        obj->transform().setPosition(position);
        obj->transform().setRotation(rotation);
        // The copy is still inactive here, so the search has to include inactive objects.
        for (DamageBase* d : obj->getComponentsInChildren<DamageBase>(true)) d->revive();
        obj->setActive(true);
        return obj;
    }
    GameObject* obj = world_.instantiate(original, position, rotation);
    copies_[obj->uid()] = {Ref<GameObject>(obj), original.uid()};
    for (DamageBase* d : obj->getComponentsInChildren<DamageBase>(true)) d->poolKey_ = original.uid();
    return obj;
}

bool ObjectPool::giveBack(GameObject& obj) {
    if (!owns(obj)) return false;
    auto& idle = idle_[copies_.at(obj.uid()).key];
    // A copy listed twice would be handed out by two takes at once.
    for (auto& r : idle)
        if (r.get() == &obj) return true;  // already waiting
    obj.setActive(false);
    idle.emplace_back(&obj);
    return true;
}

bool ObjectPool::owns(const GameObject& obj) const {
    // A matching uid is not enough: the stored reference must still lead to this very object.
    auto it = copies_.find(obj.uid());
    return it != copies_.end() && !obj.destroyed() && it->second.object.get() == &obj;
}

std::size_t ObjectPool::idleCount(const GameObject& original) const {
    auto it = idle_.find(original.uid());
    if (it == idle_.end()) return 0;
    std::size_t n = 0;
    for (auto& r : it->second)
        if (r.get() && !r->destroyed()) ++n;
    return n;
}

// Copies that ended with the old scene are forgotten.
void ObjectPool::sceneLoaded() {
    std::erase_if(copies_, [](const auto& kv) { return kv.second.object.empty(); });
    for (auto& [key, list] : idle_) std::erase_if(list, [](const Ref<GameObject>& r) { return r.empty(); });
}

void ObjectPool::shutdown() {
    idle_.clear();
    copies_.clear();
}

}  // namespace ts
