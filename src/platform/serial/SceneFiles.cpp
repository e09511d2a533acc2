// The public entry points of scene and template files, and the World scene loader over them.
#include "platform/serial/SceneFiles.h"

#include "platform/serial/SceneLoader.h"

namespace ts {

SceneFiles::SceneFiles(std::filesystem::path assetsRoot) : root_(std::move(assetsRoot)) {}

std::vector<GameObject*> SceneFiles::loadScene(World& world, const std::string& relPath) const {
    return SceneLoader(world, root_).loadScene(relPath);
}

GameObject* SceneFiles::loadTemplate(World& world, const std::string& relPath) const {
    return SceneLoader(world, root_).loadTemplate(relPath);
}

std::function<void(World&, const SceneEntry&)> makeSceneLoader(std::filesystem::path assetsRoot) {
    return [files = SceneFiles(std::move(assetsRoot))](World& world, const SceneEntry& entry) {
        files.loadScene(world, entry.path);
    };
}

}  // namespace ts
