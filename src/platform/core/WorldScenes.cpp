// The World's scenes: the build list, a load asked for and made after the frame (the old
// scene's objects go but for those marked to survive; the new one wakes in one batch).
#include "platform/core/World.h"

namespace ts {

std::string World::sceneName() const {
    if (sceneIndex_ < 0 || sceneIndex_ >= static_cast<int>(buildList_.size())) return "";
    return buildList_[static_cast<std::size_t>(sceneIndex_)].name;
}

void World::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(buildList_.size()))
        throwEngineError("scene index " + std::to_string(index) + " is not in the build list");
    pendingScene_ = index;
}

void World::loadScene(const std::string& name) {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) {
            pendingScene_ = static_cast<int>(i);
            return;
        }
    throwEngineError("scene '" + name + "' is not in the build list");
}

void World::loadSceneNow(int index) {
    loadScene(index);
    applySceneLoad();
}

void World::applySceneLoad() {
    // A load's own look through the new scene is set-up, not a frame's search.
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading{loadingScene_};
    int index = *pendingScene_;
    pendingScene_.reset();
    // Everything of the old scene goes, except objects marked to survive loads.
    std::vector<GameObject*> leaving;
    for (auto& r : roots_)
        if (!r->surviveLoads_) leaving.push_back(r.get());
    for (GameObject* o : leaving) destroyTreeCallbacks(*o);
    std::erase_if(roots_, [](const std::unique_ptr<GameObject>& r) { return !r->surviveLoads_; });
    std::erase_if(startQueue_, [](const Ref<Component>& c) { return c.empty(); });
    pendingDestroy_.clear();
    markDirty();
    sceneIndex_ = index;
    if (loader_) {
        beginBatch();
        try {
            loader_(*this, buildList_[static_cast<std::size_t>(index)]);
        } catch (...) {
            endBatch();
            throw;
        }
        endBatch();
    }
    ++loadsCompleted_;
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->sceneLoaded();
}

}  // namespace ts
