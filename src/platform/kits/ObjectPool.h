// ObjectPool: reusable copies of templates (shells, effects, enemies). A copy given back is
// deactivated and kept; the next take of the same template reactivates it at the new pose
// and gives its damage bases a new life. A world service: world.service<ObjectPool>().
#pragma once

#include "platform/core/World.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ts {

class ObjectPool : public Service {
public:
    explicit ObjectPool(World& world) : world_(world) {}

    // A copy of the template at the pose: an idle one reused, else a fresh one.
    GameObject* take(const GameObject& original, const Vec3& position, const Quat& rotation);
    // Deactivates a copy this pool handed out and keeps it for the next take.
    // Objects the pool does not own are left alone (returns false).
    bool giveBack(GameObject& obj);
    // The object is a live copy that this pool handed out.
    bool owns(const GameObject& obj) const;
    // Copies of the template waiting to be reused.
    std::size_t idleCount(const GameObject& original) const;

    void sceneLoaded() override;
    void shutdown() override;

private:
    World& world_;
    std::unordered_map<std::uint64_t, std::vector<Ref<GameObject>>> idle_;
    struct Copy {
        Ref<GameObject> object;
        std::uint64_t key;  // the template's uid
    };
    std::unordered_map<std::uint64_t, Copy> copies_;  // by the copy's uid
};

}  // namespace ts
