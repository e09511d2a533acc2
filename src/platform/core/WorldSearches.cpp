// The World's searches of the scene - by tag, by path, by type - which walk every object,
// the count of those made on a frame's path (World::frameSearches), and scene order.
#include "platform/core/World.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace ts {

// Counts a search only when it is made from per-frame code. Searches outside a frame, during a
// scene load or in other steps, such as a start, are left out.
void World::noteSceneSearch(const char* what) const {
    if (!inFrame_ || loadingScene_) return;
    // A service's own phase (no guarded step), or a component's per-frame step.
    const bool perFrame = *step_ == '\0' || std::strcmp(step_, "update") == 0 || std::strcmp(step_, "lateUpdate") == 0;
    if (!perFrame) return;
    ++frameSearches_.count;
    // The count goes on rising, but at most 8 different callers are kept, which bounds the list
    // and the cost of building its texts.
    if (frameSearches_.callers.size() >= 8) return;
    // With no component at work and an empty step, this reads "(engine) phase: countOfType".
    std::string caller =
        (where_ ? where_->describePath() : std::string("(engine)")) + " " + (*step_ ? step_ : "phase") + ": " + what;
    auto& v = frameSearches_.callers;
    if (std::find(v.begin(), v.end(), caller) == v.end()) v.push_back(std::move(caller));
}

// Answers from an index rebuilt only when it is out of date. Null means the tag has no entry; a
// tag whose objects have all gone may give an empty list instead. Unlike findAllWithTag, the list
// includes inactive objects.
const std::vector<GameObject*>* World::taggedList(const std::string& tag) const {
    if (tagsDirty_) rebuildTags();
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? nullptr : &it->second;
}

void World::rebuildTags() const {
    for (auto& [tag, list] : tagged_) list.clear();  // kept for their capacity
    // Depth first from the roots, so each list is in scene order; templates are not walked.
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (!o.tag.empty()) tagged_[o.tag].push_back(&o);
        for (auto& ch : o.children_) self(self, *ch);
    };
    for (auto& r : roots_) walk(walk, *r);
    tagsDirty_ = false;
}

// A strict order for sorting: a parent comes before its descendants, and siblings go by their
// place in the list. For chains Root, A, X and Root, B the first difference is at index 1, so the
// places of A and B under Root decide.
bool World::sceneOrderBefore(const GameObject& a, const GameObject& b) const {
    if (&a == &b) return false;
    // Each one's chain from its root down, then the first place they part.
    auto chain = [](const GameObject& o) {
        std::vector<const GameObject*> up;
        for (const GameObject* p = &o; p; p = p->parent()) up.push_back(p);
        return std::vector<const GameObject*>(up.rbegin(), up.rend());
    };
    const auto ca = chain(a), cb = chain(b);
    std::size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
    if (i == ca.size()) return true;   // a holds b
    if (i == cb.size()) return false;  // b holds a
    // With no common ancestor the two top objects differ, and their places among the scene's roots
    // are compared.
    const GameObject* parent = i > 0 ? ca[i - 1] : nullptr;
    auto position = [&](const GameObject* o) -> std::size_t {
        const auto& list = parent ? parent->children() : roots_;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].get() == o) return k;
        // An object that isn't in the list sorts after all that are.
        return list.size();
    };
    return position(ca[i]) < position(cb[i]);
}

static GameObject* findTag(const GameObject& o, const std::string& tag) {
    // An inactive object hides everything below it, so checking each one's own flag on the way
    // down is enough.
    if (!o.activeSelf()) return nullptr;
    if (o.tag == tag) return const_cast<GameObject*>(&o);
    for (auto& ch : o.children())
        if (auto f = findTag(*ch, tag)) return f;
    return nullptr;
}

GameObject* World::findWithTag(const std::string& tag) const {
    noteSceneSearch("findWithTag");
    for (auto& r : roots_)
        if (auto f = findTag(*r, tag)) return f;
    return nullptr;
}

// Returns every match in scene order, skipping inactive objects with all their children.
std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
    noteSceneSearch("findAllWithTag");
    std::vector<GameObject*> out;
    auto walk = [&](auto& self, const GameObject& o) -> void {
        if (!o.activeSelf()) return;
        if (o.tag == tag) out.push_back(const_cast<GameObject*>(&o));
        for (auto& ch : o.children()) self(self, *ch);
    };
    for (auto& r : roots_) walk(walk, *r);
    return out;
}

// Follows names separated by slashes, starting from a root. The first root with the right name is
// the only one tried, even if a later one of the same name holds the rest of the path. An empty
// path gives null, and a leading slash makes the first name empty. This search isn't counted by
// noteSceneSearch.
GameObject* World::findByPath(const std::string& path) const {
    std::stringstream ss(path);
    std::string part;
    GameObject* cur = nullptr;
    bool first = true;
    while (std::getline(ss, part, '/')) {
        if (first) {
            first = false;
            for (auto& r : roots_)
                if (r->name == part) {
                    cur = r.get();
                    break;
                }
        } else if (cur) {
            cur = cur->findChild(part);
        }
        if (!cur) return nullptr;
    }
    return cur;
}

Component* World::findObjectOfType(const TypeInfo& type) const {
    noteSceneSearch("findObjectOfType");
    Component* found = nullptr;
    // Returns true once something is found, which stops the walk at every level. An object's own
    // components are tried before its children's.
    auto walk = [&](auto& self, const GameObject& o) -> bool {
        if (!o.activeSelf()) return false;
        for (auto& c : o.components())
            if (c->type().isA(type)) {
                found = c.get();
                return true;
            }
        for (auto& ch : o.children())
            if (self(self, *ch)) return true;
        return false;
    };
    for (auto& r : roots_)
        if (walk(walk, *r)) break;
    return found;
}

// Counts components, not objects: two matching ones on one object count as 2.
std::size_t World::countOfType(const TypeInfo& type) const {
    noteSceneSearch("countOfType");
    std::size_t n = 0;
    auto walk = [&](auto& self, const GameObject& o) -> void {
        if (!o.activeSelf()) return;
        for (auto& c : o.components())
            if (c->type().isA(type)) ++n;
        for (auto& ch : o.children()) self(self, *ch);
    };
    for (auto& r : roots_) walk(walk, *r);
    return n;
}

}  // namespace ts
