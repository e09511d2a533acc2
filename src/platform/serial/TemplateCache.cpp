// The per-World store of loaded templates.
#include "platform/serial/TemplateCache.h"

namespace ts {

const TemplateCache::Entry* TemplateCache::find(const std::string& key) const {
    auto it = entries_.find(key);
    // An entry whose root is empty counts as not loaded, so the caller gets null just as for an
    // unknown key.
    if (it == entries_.end() || it->second.root.empty()) return nullptr;
    return &it->second;
}

// Replaces an entry already stored under the key; pointers to other entries stay valid.
void TemplateCache::add(const std::string& key, Entry entry) { entries_[key] = std::move(entry); }

const std::string* TemplateCache::fileOf(const GameObject& root) const {
    // Compares addresses, so an object below a template's root finds nothing.
    for (auto& [key, e] : entries_)
        if (e.root.get() == &root) return &e.file;
    return nullptr;
}

std::vector<GameObject*> TemplateCache::roots() const {
    std::vector<GameObject*> out;
    for (auto& [key, e] : entries_)
        if (GameObject* r = e.root.get()) out.push_back(r);
    return out;
}

}  // namespace ts
