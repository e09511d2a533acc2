// Scene and template files: JSON under the assets root, turned into a World's objects. A scene
// becomes scene objects; a template becomes template objects (an asset, loaded once per World)
// that scenes place as instances and fields refer to for copies. A bad file throws
// SceneLoadError and leaves nothing of itself behind. The format is in docs/scene-format.md.
#pragma once

#include "platform/core/World.h"
#include "platform/serial/FieldValues.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ts {

// "scenes/Bad.json: object "Canvas/HUD", component Text, field "fontSize": expected a number, got "big"".
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SceneFiles {
public:
    explicit SceneFiles(std::filesystem::path assetsRoot);
    const std::filesystem::path& assetsRoot() const { return root_; }

    // Creates the scene file's objects inside one World batch (so every awake runs after every
    // field and reference is set) and returns its root objects in file order.
    std::vector<GameObject*> loadScene(World& world, const std::string& relPath) const;
    // The root of the template file's template objects; loaded on first use in each World.
    GameObject* loadTemplate(World& world, const std::string& relPath) const;

private:
    std::filesystem::path root_;
};

// A World scene loader reading SceneEntry::path under `assetsRoot`.
std::function<void(World&, const SceneEntry&)> makeSceneLoader(std::filesystem::path assetsRoot);

}  // namespace ts
