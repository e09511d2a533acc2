// The World's object store, life cycle, frame loop, delayed calls, waits, messages and scene
// loading. See World.h for the order of one frame.
#include "platform/core/World.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace ts {

namespace {
World* gCurrent = nullptr;
Ref<Component> gRoutineOwner;

std::vector<void (*)()>& staticResets() {
    static std::vector<void (*)()> v;
    return v;
}

using RemapTable = std::unordered_map<std::uint64_t, EngineObject*>;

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
        d.list->resize(d.ptr, n);
        for (std::size_t i = 0; i < n; ++i) copyView(s.list->element(s.ptr, i), d.list->element(d.ptr, i), remap);
        break;
    }
    case FieldKind::Struct: {
        FieldList cs, cd;
        s.strct->describe(s.ptr, cs);
        d.strct->describe(d.ptr, cd);
        for (std::size_t i = 0; i < cs.entries.size() && i < cd.entries.size(); ++i)
            if (!cs.entries[i].isState) copyView(cs.entries[i].view, cd.entries[i].view, remap);
        break;
    }
    }
}
}  // namespace

// ---- construction

World::World() : store_(std::make_shared<MemorySettingsStore>()) {
    previous_ = gCurrent;
    gCurrent = this;
    for (auto fn : staticResets()) fn();
}

World::~World() {
    // Objects leave first (their onDisable/onDestroy may still use services), then services.
    for (auto& r : roots_) destroyTreeCallbacks(*r);
    for (auto& w : waits_)
        if (w.handle) w.handle.destroy();
    waits_.clear();
    for (auto& [t, s] : services_) s->shutdown();
    roots_.clear();
    templates_.clear();
    services_.clear();
    if (gCurrent == this) gCurrent = previous_;
}

World& World::current() {
    if (!gCurrent) throwEngineError("no world is running");
    return *gCurrent;
}
World* World::currentOrNull() { return gCurrent; }

void World::addStaticReset(void (*fn)()) { staticResets().push_back(fn); }

// ---- objects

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
        raw->parent_ = parent;
        raw->inScene_ = parent->inScene_;
        raw->template_ = parent->template_;
        parent->children_.push_back(std::move(obj));
    } else {
        raw->inScene_ = true;
        roots_.push_back(std::move(obj));
    }
    markDirty();
    if (batch_ > 0) batchRoots_.push_back(raw);
    return raw;
}

GameObject* World::createTemplateObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, name);
    GameObject* raw = obj.get();
    raw->template_ = true;
    raw->inScene_ = false;
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        templates_.push_back(std::move(obj));
    }
    return raw;
}

void World::endBatch() {
    if (batch_ == 0 || --batch_ > 0) return;
    std::vector<GameObject*> created;
    created.swap(batchRoots_);
    // Awake and enable in creation order (parents before children), once all fields are set.
    std::vector<Ref<GameObject>> refs(created.begin(), created.end());
    for (auto& r : refs) {
        GameObject* o = r.get();
        if (!o || o->destroyed_ || !o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) awakeAndEnable(*o->components_[i]);
    }
}

void World::discard(GameObject* obj) {
    if (!obj) return;
    std::vector<GameObject*> tree;
    auto collect = [&](auto& self, GameObject& o) -> void {
        tree.push_back(&o);
        for (auto& ch : o.children_) self(self, *ch);
    };
    collect(collect, *obj);
    std::sort(tree.begin(), tree.end());
    auto inTree = [&](GameObject* p) { return std::binary_search(tree.begin(), tree.end(), p); };
    std::erase_if(batchRoots_, inTree);
    std::erase_if(pendingDestroy_, inTree);
    std::unique_ptr<GameObject> owned = detach(obj);
}

void World::activateTree(GameObject& obj) {
    if (batch_ > 0) return;  // endBatch activates everything made in the batch
    if (!obj.active_) return;
    Ref<GameObject> self(&obj);
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        if (!obj.activeInHierarchy()) return;
        awakeAndEnable(*obj.components_[i]);
        if (!self) return;
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) activateTree(*obj.children_[i]);
}

void World::deactivateTree(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->enableCalled_) disableComponent(*c);
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i)
        if (obj.children_[i]->active_) deactivateTree(*obj.children_[i]);
}

// Awake once, then onEnable if the component is enabled and its object is still active
// (its awake may have switched it off).
void World::awakeAndEnable(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(&c, "awake", [&] { c.awake(); });
    }
    if (c.enabled_ && !c.enableCalled_ && c.object_->activeInHierarchy()) enableComponent(c);
}

void World::enableComponent(Component& c) {
    if (c.enableCalled_) return;
    c.enableCalled_ = true;
    enabledLists_.enabled(c);
    guarded(&c, "onEnable", [&] { c.onEnable(); });
    if (!c.started_) queueStart(c);
}

void World::disableComponent(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    enabledLists_.disabled(c);
    guarded(&c, "onDisable", [&] { c.onDisable(); });
}

void World::queueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
}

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
    beginBatch();
    RemapTable remap;
    std::vector<std::pair<Component*, Component*>> pairs;
    GameObject* copy = nullptr;
    try {
        copyTree(*this, original, nullptr, remap, pairs, copy);
        for (auto& [src, dst] : pairs) {
            FieldList cs, cd;
            src->describe(cs);
            dst->describe(cd);
            for (std::size_t i = 0; i < cs.entries.size() && i < cd.entries.size(); ++i)
                if (!cs.entries[i].isState) copyView(cs.entries[i].view, cd.entries[i].view, remap);
        }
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

void World::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_ || obj->template_) return;
    auto mark = [](auto& self, GameObject& o) -> void {
        o.destroyed_ = true;
        for (auto& ch : o.children_) self(self, *ch);
    };
    mark(mark, *obj);
    pendingDestroy_.push_back(obj);
}

void World::destroy(GameObject* obj, float seconds) {
    if (!obj || obj->template_) return;
    timedDestroy_.push_back({RefBase(obj), time_.time + seconds});
}

void World::destroy(Component* c) {
    if (!c) return;
    pendingComponentDestroy_.push_back(c);
}

void World::surviveLoads(GameObject* obj) {
    if (obj) obj->root().surviveLoads_ = true;
}

// ---- calls by name, messages, routines

void World::reportError(const EngineObject* where, const char* step, const std::string& what) {
    log_.error("Engine error: " + (where ? where->describePath() : std::string("(engine)")) + " " + step + ": " + what);
}

void World::invoke(Component& c, const std::string& op, float seconds, std::any arg) {
    if (!c.type().findOp(op)) {
        reportError(&c, "invoke", "no operation named " + op);
        return;
    }
    invokes_.push_back({RefBase(&c), op, nullptr, std::move(arg), time_.time + seconds, seq_++});
    earliestDue_ = std::min(earliestDue_, time_.time + seconds);
}

void World::invokeFn(Component& c, std::function<void()> fn, float seconds) {
    invokes_.push_back({RefBase(&c), std::string(), std::move(fn), {}, time_.time + seconds, seq_++});
    earliestDue_ = std::min(earliestDue_, time_.time + seconds);
}

void World::cancelInvoke(Component& c, const std::string& op) {
    std::uint64_t uid = c.uid();
    std::erase_if(invokes_, [&](const Invocation& i) { return i.target.targetUid() == uid && (op.empty() || i.op == op); });
}

bool World::callOperation(Component& c, const std::string& op, std::any arg) {
    const Operation* o = c.type().findOp(op);
    if (!o) return false;
    guarded(&c, op.c_str(), [&] { o->call(c, arg); });
    return true;
}

void World::sendMessage(GameObject& obj, const std::string& op, std::any arg) {
    obj.forEachComponentNow([&](Component& c) { callOperation(c, op, arg); });
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) noexcept {
    World& w = World::current();
    auto typed = std::coroutine_handle<Routine::promise_type>::from_address(h.address());
    w.waits_.push_back({RefBase(gRoutineOwner.get()), typed, w.time_.time + seconds, w.seq_++});
}

void World::startRoutine(Component& owner, Routine r) {
    if (!r.handle) return;
    resume(owner, r.handle);
}

// Runs a routine on to its next wait (or its end) with `owner` as the owner of the waits it
// makes; an error it throws is the owner's engine error. An ended routine is freed.
void World::resume(Component& owner, std::coroutine_handle<Routine::promise_type> handle) {
    Ref<Component> prev = gRoutineOwner;
    gRoutineOwner = &owner;
    guarded(&owner, "routine", [&] {
        handle.resume();
        if (handle.promise().error) std::rethrow_exception(handle.promise().error);
    });
    gRoutineOwner = prev;
    if (handle.done()) handle.destroy();
}

// ---- the frame

void World::servicesPhase(Phase p) {
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->phase(p);
}

bool World::anyServiceSuspends() const {
    for (const auto& [t, s] : services_)
        if (s->suspendsWorld()) return true;
    return false;
}

void World::frame() {
    inFrame_ = true;
    float udt = time_.fixedStep > 0 ? time_.fixedStep : std::min(realDelta_, time_.maximumDeltaTime);
    time_.deviceDeltaTime = udt;
    time_.deviceTime += udt;
    ++time_.frameCount;
    suspended_ = anyServiceSuspends();
    if (suspended_) {
        // The app is in the background: the device reads the input (for what is on top of
        // it), the ad network runs on its own clock and the last picture stays on screen.
        time_.unscaledDeltaTime = 0;
        time_.deltaTime = 0;
        servicesPhase(Phase::Input);
        servicesPhase(Phase::AdEvents);
        servicesPhase(Phase::Render);
        store_->flushPending();
        inFrame_ = false;
        return;
    }
    time_.unscaledDeltaTime = udt;
    time_.realtime += udt;
    time_.deltaTime = udt * time_.timeScale;
    time_.time += time_.deltaTime;

    servicesPhase(Phase::Input);
    servicesPhase(Phase::AdEvents);
    servicesPhase(Phase::Physics);
    runStart();
    runUpdate(false);
    runDelayed();
    servicesPhase(Phase::Navigation);
    servicesPhase(Phase::Animation);
    runUpdate(true);
    servicesPhase(Phase::UI);
    servicesPhase(Phase::Render);
    servicesPhase(Phase::EndOfFrame);
    endOfFrame();
    store_->flushPending();
    inFrame_ = false;
}

void World::runStart() {
    std::size_t n = startQueue_.size();
    if (n == 0) return;
    std::vector<Ref<Component>> batch(startQueue_.begin(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    // (entries made while these start run stay queued for the next frame)
    startQueue_.erase(startQueue_.begin(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    for (auto& r : batch) {
        Component* c = r.get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled() || c->object_->destroyed_) continue;
        c->started_ = true;
        if (c->type().callbacks & kHasStart) guarded(c, "start", [&] { c->start(); });
    }
}

void World::rebuildOrder() {
    updateOrder_.clear();
    lateOrder_.clear();
    // The index of tags comes up to date in the same walk.
    const bool tags = tagsDirty_;
    if (tags)
        for (auto& [tag, list] : tagged_) list.clear();
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (tags && !o.tag.empty()) tagged_[o.tag].push_back(&o);
        for (auto& c : o.components_) {
            unsigned cb = c->type().callbacks;
            if (cb & kHasUpdate) updateOrder_.push_back(c.get());
            if (cb & kHasLateUpdate) lateOrder_.push_back(c.get());
        }
        for (auto& ch : o.children_) self(self, *ch);
    };
    for (auto& r : roots_) walk(walk, *r);
    orderDirty_ = false;
    tagsDirty_ = false;
}

void World::runUpdate(bool late) {
    if (orderDirty_) rebuildOrder();
    // Components made during this phase are not in the list; nothing is freed before the
    // end of the frame, so the pointers stay valid throughout.
    std::vector<Component*>& order = late ? lateOrder_ : updateOrder_;
    const char* step = late ? "lateUpdate" : "update";
    for (std::size_t i = 0; i < order.size(); ++i) {
        Component* c = order[i];
        // Between onEnable and onDisable is enabled on an active object: one flag read, not
        // a walk up the object's parents (a crowd's objects lie all over the heap).
        if (!c->started_ || !c->enableCalled_ || c->object_->destroyed_) continue;
        if (late) guarded(c, step, [&] { c->lateUpdate(); });
        else guarded(c, step, [&] { c->update(); });
    }
}

void World::runDelayed() {
    const std::uint64_t limit = seq_;
    const double now = time_.time;
    // Most frames nothing is due: one comparison instead of a walk over every pending call.
    bool anyDue = false;
    if (earliestDue_ <= now)
        for (const auto& inv : invokes_)
            if (inv.seq < limit && inv.due <= now) { anyDue = true; break; }
    if (anyDue) {
        // Scratch kept for its capacity, so that frames with due calls allocate nothing.
        std::vector<Invocation>& due = dueInvokes_;
        due.clear();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < invokes_.size(); ++i) {
            Invocation& inv = invokes_[i];
            if (inv.seq < limit && inv.due <= now) due.push_back(std::move(inv));
            else {
                if (keep != i) invokes_[keep] = std::move(inv);
                ++keep;
            }
        }
        invokes_.resize(keep);
        earliestDue_ = std::numeric_limits<double>::infinity();
        for (const auto& inv : invokes_) earliestDue_ = std::min(earliestDue_, inv.due);
        for (auto& inv : due) {
            auto* c = static_cast<Component*>(inv.target.base());
            if (!c || c->object_->destroyed_) continue;  // dropped with its object
            if (inv.fn) guarded(c, "delayed call", inv.fn);
            else if (const Operation* op = c->type().findOp(inv.op)) guarded(c, inv.op.c_str(), [&] { op->call(*c, inv.arg); });
        }
        due.clear();
    }
    if (!waits_.empty()) {
        std::vector<Wait>& due = dueWaits_;
        due.clear();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < waits_.size(); ++i) {
            Wait& w = waits_[i];
            if (w.seq < limit && w.due <= now) due.push_back(w);
            else waits_[keep++] = w;
        }
        waits_.resize(keep);
        for (auto& w : due) {
            auto* owner = static_cast<Component*>(w.owner.base());
            if (!owner || owner->object_->destroyed_) {
                w.handle.destroy();
                continue;
            }
            resume(*owner, w.handle);
        }
    }
}

void World::destroyTreeCallbacks(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->enableCalled_) disableComponent(*c);
    }
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->awoken_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) destroyTreeCallbacks(*obj.children_[i]);
}

void World::removeNow(GameObject* obj) {
    destroyTreeCallbacks(*obj);
    std::unique_ptr<GameObject> owned = detach(obj);
    // Dropping `owned` frees the tree; every reference to it now reads as empty.
}

void World::endOfFrame() {
    if (!timedDestroy_.empty()) {
        std::vector<TimedDestroy> keep;
        for (auto& t : timedDestroy_) {
            if (t.due <= time_.time) destroy(static_cast<GameObject*>(t.target.base()));
            else if (!t.target.empty()) keep.push_back(t);
        }
        timedDestroy_.swap(keep);
    }
    if (!pendingComponentDestroy_.empty()) {
        std::vector<Ref<Component>> list(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end());
        pendingComponentDestroy_.clear();
        for (auto& r : list) {
            Component* c = r.get();
            if (!c) continue;
            if (c->enableCalled_) disableComponent(*c);
            if (c->awoken_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
            auto& comps = c->object_->components_;
            std::erase_if(comps, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            markDirty();
        }
    }
    while (!pendingDestroy_.empty()) {
        std::vector<Ref<GameObject>> list(pendingDestroy_.begin(), pendingDestroy_.end());
        pendingDestroy_.clear();
        for (auto& r : list)
            if (GameObject* o = r.get()) removeNow(o);
    }
    if (pendingScene_) applySceneLoad();
}

// ---- scenes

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
