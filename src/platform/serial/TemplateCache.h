// The templates a World has loaded: each template file becomes its template objects once per
// World and stays, keyed by the file's real path, with the parsed document kept for placing
// the template inside other templates.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace ts {

class TemplateCache : public Service {
public:
    explicit TemplateCache(World&) {}

    struct Entry {
        std::string file;  // as first named, relative to the assets root
        Ref<GameObject> root;
        nlohmann::json doc;
    };

    // The loaded template of the file at `key` (its canonical path), or null.
    const Entry* find(const std::string& key) const;
    void add(const std::string& key, Entry entry);
    // The file a template root came from (for writing a reference back), or null.
    const std::string* fileOf(const GameObject& root) const;
    std::size_t size() const { return entries_.size(); }
    // Every loaded template's root.
    std::vector<GameObject*> roots() const;

private:
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ts
