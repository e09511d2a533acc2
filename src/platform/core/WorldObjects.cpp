// The World's object store: objects and templates made, attached and detached, batches
// whose awakes wait for every field, a failed load undone, deep copies with inner
// references remapped (instantiate), and destroys, at the end of the frame or after a time.
#include "platform/core/World.h"

#include <algorithm>
#include <unordered_map>

namespace ts {

namespace {
using RemapTable = std::unordered_map<std::uint64_t, EngineObject*>;

// Copies one described field from source to copy, recursing through lists and structs. Both views
// must have the same kind, because the casts trust the source's kind for both pointers.
void copyView(const FieldView& s, const FieldView& d, const RemapTable& remap) {
    switch (s.kind) {
        case FieldKind::Int: *static_cast<int*>(d.ptr) = *static_cast<int*>(s.ptr); break;
        case FieldKind::Float: *static_cast<float*>(d.ptr) = *static_cast<float*>(s.ptr); break;
        case FieldKind::Bool: *static_cast<bool*>(d.ptr) = *static_cast<bool*>(s.ptr); break;
        case FieldKind::String: *static_cast<std::string*>(d.ptr) = *static_cast<std::string*>(s.ptr); break;
        case FieldKind::Vec2: *static_cast<Vec2*>(d.ptr) = *static_cast<Vec2*>(s.ptr); break;
        case FieldKind::Vec3: *static_cast<Vec3*>(d.ptr) = *static_cast<Vec3*>(s.ptr); break;
        case FieldKind::Color: *static_cast<Color*>(d.ptr) = *static_cast<Color*>(s.ptr); break;
        case FieldKind::Quat: *static_cast<Quat*>(d.ptr) = *static_cast<Quat*>(s.ptr); break;
        // A reference to something inside the copied tree is turned to its copy; one that points
        // outside it, or is empty, is copied as it stands. If a turret refers to its own barrel,
        // the copy's turret gets the copied barrel, but a reference to a shared target still names
        // that same target.
        case FieldKind::Ref: {
            auto* sr = static_cast<RefBase*>(s.ptr);
            auto* dr = static_cast<RefBase*>(d.ptr);
            EngineObject* target = sr->base();
            auto it = target ? remap.find(target->uid()) : remap.end();
            if (it != remap.end()) dr->reset(it->second);
            else *dr = *sr;
            break;
        }
        case FieldKind::List: {
            std::size_t n = s.list->size(s.ptr);
            // The resize comes before any element pointer is taken, so the pointers used below
            // belong to the list at its final size.
            d.list->resize(d.ptr, n);
            for (std::size_t i = 0; i < n; ++i) copyView(s.list->element(s.ptr, i), d.list->element(d.ptr, i), remap);
            break;
        }
        case FieldKind::Struct: {
            FieldList cs, cd;
            s.strct->describe(s.ptr, cs);
            d.strct->describe(d.ptr, cd);
            // Entries are paired by position, so both sides must describe their fields in the same
            // order; the shorter list ends the loop. State entries keep the value the new object
            // already has.
            for (std::size_t i = 0; i < cs.entries.size() && i < cd.entries.size(); ++i)
                if (!cs.entries[i].isState) copyView(cs.entries[i].view, cd.entries[i].view, remap);
            break;
        }
    }
}
}  // namespace

// Takes the object out of whichever list owns it (its parent's children, the templates or the
// roots) and hands that ownership to the caller. The result is null if the list doesn't hold it.
// Dropping the result frees the object with its children.
std::unique_ptr<GameObject> World::detach(GameObject* obj) {
    std::unique_ptr<GameObject> out;
    auto& list = obj->parent_ ? obj->parent_->children_ : (obj->template_ ? templates_ : roots_);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == obj) {
            out = std::move(*it);
            list.erase(it);
            break;
        }
    obj->parent_ = nullptr;
    markDirty();
    return out;
}

// Takes ownership of a non-null object as a top-level one. Templates go to their own list and
// never become part of the scene here.
void World::attachRoot(std::unique_ptr<GameObject> obj) {
    obj->parent_ = nullptr;
    if (obj->template_) {
        templates_.push_back(std::move(obj));
        return;
    }
    obj->inScene_ = true;
    roots_.push_back(std::move(obj));
    markDirty();
}

GameObject* World::createObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, name);
    GameObject* raw = obj.get();
    if (parent) {
        // A child takes its scene and template flags from its parent, so an object made under a
        // template is a template too.
        raw->parent_ = parent;
        raw->inScene_ = parent->inScene_;
        raw->template_ = parent->template_;
        parent->children_.push_back(std::move(obj));
    } else {
        raw->inScene_ = true;
        roots_.push_back(std::move(obj));
    }
    markDirty();
    // Inside a batch every new object is noted, children as well as roots, since endBatch wakes
    // exactly the objects in this list.
    if (batch_ > 0) batchRoots_.push_back(raw);
    return raw;
}

// Makes an object outside the scene. It is not noted in batchRoots_, so endBatch doesn't wake it.
GameObject* World::createTemplateObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, name);
    GameObject* raw = obj.get();
    raw->template_ = true;
    raw->inScene_ = false;
    ++structureSerial_;
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        templates_.push_back(std::move(obj));
    }
    return raw;
}

void World::endBatch() {
    // Batches nest: with two open, the first call only lowers the count from 2 to 1 and the second
    // does the waking. A call with none open does nothing.
    if (batch_ == 0 || --batch_ > 0) return;
    std::vector<GameObject*> created;
    // The list is emptied before any awake runs, so a batch opened by an awake starts with its own
    // list.
    created.swap(batchRoots_);
    // Awake and enable in creation order (parents before children), once all fields are set.
    std::vector<Ref<GameObject>> refs(created.begin(), created.end());
    for (auto& r : refs) {
        GameObject* o = r.get();
        // An earlier awake may have destroyed or deactivated a later object, so each is checked
        // just before its turn.
        if (!o || o->destroyed_ || !o->activeInHierarchy()) continue;
        // The size is read again on every turn because an awake may add components to the same
        // object.
        for (std::size_t i = 0; i < o->components_.size(); ++i) awakeAndEnable(*o->components_[i]);
    }
}

// Removes a whole tree at once, without waiting for the end of the frame and without calling
// destroyTreeCallbacks.
void World::discard(GameObject* obj) {
    if (!obj) return;
    std::vector<GameObject*> tree;
    auto collect = [&](auto& self, GameObject& o) -> void {
        tree.push_back(&o);
        for (auto& ch : o.children_) self(self, *ch);
    };
    collect(collect, *obj);
    // Sorted by address so that inTree can use a binary search.
    std::sort(tree.begin(), tree.end());
    auto inTree = [&](GameObject* p) { return std::binary_search(tree.begin(), tree.end(), p); };
    // Both queues hold raw pointers, so they must lose every object of the tree before it is freed
    // at the end of this function.
    std::erase_if(batchRoots_, inTree);
    std::erase_if(pendingDestroy_, inTree);
    std::unique_ptr<GameObject> owned = detach(obj);
}

// Builds the copy's objects and components, parents first, and records old-to-new pairs. Component
// fields are left to instantiate, as a field may refer to an object further on in the tree that
// has no copy yet.
static void copyTree(World& w, const GameObject& src, GameObject* parent, RemapTable& remap,
                     std::vector<std::pair<Component*, Component*>>& pairs, GameObject*& out) {
    GameObject* o = w.createObject(src.name, parent);
    o->tag = src.tag;
    o->setActive(src.activeSelf());
    o->transform().setLocalPosition(src.transform().localPosition());
    o->transform().setLocalRotation(src.transform().localRotation());
    o->transform().setLocalScale(src.transform().localScale());
    remap[src.uid()] = o;
    for (auto& c : src.components()) {
        Component* nc = o->addComponent(c->type());
        nc->setEnabled(c->enabled());
        remap[c->uid()] = nc;
        pairs.emplace_back(c.get(), nc);
    }
    for (auto& ch : src.children()) {
        GameObject* dummy = nullptr;
        copyTree(w, *ch, o, remap, pairs, dummy);
    }
    out = o;
}

GameObject* World::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation) {
    // The batch holds back the awakes until fields, references and pose are all in place.
    beginBatch();
    RemapTable remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    GameObject* copy = nullptr;
    try {
        // The copy is made with no parent, so it becomes a scene root even when the original is a
        // template or somebody's child.
        copyTree(*this, original, nullptr, remap, pairs, copy);
        for (auto& [src, dst] : pairs) {
            FieldList cs, cd;
            src->describe(cs);
            dst->describe(cd);
            for (std::size_t i = 0; i < cs.entries.size() && i < cd.entries.size(); ++i)
                if (!cs.entries[i].isState) copyView(cs.entries[i].view, cd.entries[i].view, remap);
        }
        // The copy is a root, so its local pose is its world pose. It is set after the fields so
        // that the caller's values stand.
        copy->transform().setLocalPosition(position);
        copy->transform().setLocalRotation(rotation);
    } catch (...) {
        endBatch();
        throw;
    }
    endBatch();
    return copy;
}

GameObject* World::instantiate(const GameObject& original) {
    return instantiate(original, original.transform().position(), original.transform().rotation());
}

// Marks the whole tree as destroyed at once but queues only its top. A second call, or one on a
// child of a marked tree, returns early, so nothing is queued twice.
void World::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_ || obj->template_) return;
    auto mark = [](auto& self, GameObject& o) -> void {
        o.destroyed_ = true;
        for (auto& ch : o.children_) self(self, *ch);
    };
    mark(mark, *obj);
    pendingDestroy_.push_back(obj);
}

// Sets a deadline in world time: asked at 12 s with 3 seconds, it falls due at 15. The object
// isn't marked as destroyed meanwhile.
void World::destroy(GameObject* obj, float seconds) {
    if (!obj || obj->template_) return;
    timedDestroy_.push_back({RefBase(obj), time_.time + seconds});
}

// Only queues the component; it stays attached when this returns.
void World::destroy(Component* c) {
    if (!c) return;
    pendingComponentDestroy_.push_back(c);
}

// The mark goes on the root, the only place applySceneLoad looks, so asking for a child keeps its
// whole tree.
void World::surviveLoads(GameObject* obj) {
    if (obj) obj->root().surviveLoads_ = true;
}

}  // namespace ts
