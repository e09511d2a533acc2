// One load of scene or template files into a World: checks each file's path against the
// assets root, parses it, builds its objects in two passes (everything, then references), and
// loads the templates it names through the World's TemplateCache, refusing cycles.
// SceneFiles is its public face.
#pragma once

#include "platform/core/World.h"
#include "platform/serial/TemplateCache.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ts {

class SceneLoader {
public:
    SceneLoader(World& world, std::filesystem::path assetsRoot);

    std::vector<GameObject*> loadScene(const std::string& relPath);
    GameObject* loadTemplate(const std::string& relPath);

    // The template named `relPath` from inside a file; `fail` throws a SceneLoadError naming
    // the place that names it (file, object, field) with the problem it is given.
    using Fail = std::function<void(const std::string& problem)>;
    GameObject* templateFor(const std::string& relPath, const Fail& fail, const std::string& usedBy);
    const TemplateCache::Entry& entryOf(const std::string& relPath, const Fail& fail, const std::string& usedBy);

    World& world() { return world_; }

    // The most objects one load makes, templates and their copies included: far above the
    // game's own scenes (the battle makes about 3,000), low enough that templates placed
    // inside each other, ten of the next each, are stopped in well under a second.
    static constexpr std::size_t kMostObjects = 100000;
    // Counts `n` more objects of this load; past kMostObjects, `fail` says so.
    void countObjects(std::size_t n, const Fail& fail);
    std::size_t objectsMade() const { return objectsMade_; }

private:
    struct Resolved {
        std::filesystem::path full;
        std::string key;
    };
    // Empty when the path is good; otherwise what is wrong with it.
    std::string check(const std::string& relPath, Resolved& out) const;
    const TemplateCache::Entry& buildTemplate(const std::string& relPath, const Resolved& r);

    World& world_;
    std::filesystem::path root_;
    TemplateCache& cache_;
    std::vector<std::string> chain_;  // template files being built, outermost first
    std::vector<std::string> chainKeys_;
    std::size_t objectsMade_ = 0;
};

}  // namespace ts
