// The World: one running game. It owns the scene's objects and the templates, runs the frame
// in its fixed order of phases, and holds the time, the random generator, the log, the stored
// settings, delayed calls, resumable waits, messages, scene loading and the engine services
// (physics, navigation, input, ...), which plug into the frame as Service phases.
//
// Frame order: input, events, physics (services) -> start -> update -> due delayed calls
// and waits -> navigation, animation (services) -> lateUpdate -> ui, render (services) ->
// end of frame: due delayed destroys, pending destroys, then a pending scene load.
// A service can suspend the world, as a phone suspends an app under a full-screen advert:
// such a frame runs only the input, events and render phases, and game time holds.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EnabledLists.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"

#include <any>
#include <coroutine>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ts {

// `Events`: what services received from outside the game since the last frame (an ad
// network's callbacks), delivered on the main thread before the game's step.
enum class Phase { Input, Events, Physics, Navigation, Animation, UI, Render, EndOfFrame };

// An engine service; created on first use by World::service<T>() (constructor taking World&).
class Service {
public:
    virtual ~Service() = default;
    virtual void phase(Phase) {}
    // After a scene load has created and woken the new scene's objects.
    virtual void sceneLoaded() {}
    // Run before the world's objects are destroyed, so services can let go of them.
    virtual void shutdown() {}
    // True while something the device shows over the app (a full-screen advert, a consent
    // dialog) holds the world: asked at the start of every frame.
    virtual bool suspendsWorld() const { return false; }
};

// A resumable routine: `Routine run() { co_await waitSeconds(3); ... }` started with
// World::startRoutine(owner, run()). It waits in game time and ends with its owner.
struct Routine {
    struct promise_type {
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    std::coroutine_handle<promise_type> handle;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};
inline WaitSeconds waitSeconds(float s) { return {s}; }

struct SceneEntry {
    std::string name;
    std::string path;  // file under assets/, read by the scene loader
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that game code runs in; the newest one created.
    static World& current();
    static World* currentOrNull();

    // ---- objects
    GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
    // A template object: an asset, never part of the scene; gets no callbacks.
    GameObject* createTemplateObject(const std::string& name, GameObject* parent = nullptr);
    // Deep copy with children and components; scene fields copied, inner references remapped,
    // state fields fresh. The copy is a root of the scene.
    GameObject* instantiate(const GameObject& original, const Vec3& position, const Quat& rotation);
    GameObject* instantiate(const GameObject& original);
    void destroy(GameObject* obj);
    void destroy(GameObject* obj, float seconds);
    void destroy(Component* c);
    void surviveLoads(GameObject* obj);

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // The enabled components of a type that keeps a list (ops.listEnabled() in its
    // registration), in the order they were enabled: what code that runs every frame walks
    // instead of searching the scene (EnabledLists.h). A type without a list is an engine error.
    template <class T> EnabledView<T> enabled() const;
    // The first of them, or null.
    template <class T> T* firstEnabled() const {
        for (T* c : enabled<T>()) return c;
        return nullptr;
    }
    // Objects active in the scene with this tag, in scene order, as findAllWithTag finds them,
    // from an index of the scene's tags instead of a search: what frame code uses. The index
    // is brought up to date after a change to the scene's objects (made, destroyed, moved);
    // a tag is given as its object is made (scene and template files, the code making it).
    template <class F> void forEachWithTag(const std::string& tag, F&& f) const {
        const std::vector<GameObject*>* list = taggedList(tag);
        if (!list) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            GameObject* o = (*list)[i];
            if (o->tag == tag && o->activeInHierarchy()) f(*o);
        }
    }
    // Whether `a` comes before `b` in scene order (parents before children, siblings in order).
    bool sceneOrderBefore(const GameObject& a, const GameObject& b) const;

    // The searches below walk the whole scene: for set-up (awake, start, a one-off call), tools
    // and tests. Each made from a frame's update or lateUpdate, or from a service's phase, is
    // counted here, with its callers: a frame with none is the rule (a test holds it).
    struct FrameSearches {
        std::uint64_t count = 0;
        std::vector<std::string> callers;  // "PATH#Type update: findObjectsOfType", the first few
    };
    const FrameSearches& frameSearches() const { return frameSearches_; }

    // First object active in the scene with this tag, in scene order.
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    GameObject* findByPath(const std::string& path) const;
    template <class T> T* findObjectOfType() const;
    template <class T> std::vector<T*> findObjectsOfType() const;
    Component* findObjectOfType(const TypeInfo& type) const;
    std::size_t countOfType(const TypeInfo& type) const;

    // Batches object creation so that every awake of a load runs after all fields are set.
    void beginBatch() { ++batch_; }
    void endBatch();
    // Removes an object and its children at once, without callbacks: for a loader undoing a
    // failed load. Only for objects that never woke (made in the open batch, or templates).
    void discard(GameObject* obj);

    // ---- calls by name
    void invoke(Component& c, const std::string& op, float seconds, std::any arg = {});
    void invokeFn(Component& c, std::function<void()> fn, float seconds);
    void cancelInvoke(Component& c, const std::string& op);
    std::size_t pendingInvokes() const { return invokes_.size(); }
    // Calls `op` on every component of obj that registered it; no receiver required.
    void sendMessage(GameObject& obj, const std::string& op, std::any arg = {});
    // Calls a public operation now, inside the engine-error guard.
    bool callOperation(Component& c, const std::string& op, std::any arg = {});
    // The engine-error guard every callback runs in: `f` runs with currentStep() naming
    // `step`; an exception it throws is logged as "Engine error: PATH#Type STEP: what" (PATH
    // the path of `where`, or "(engine)") and the world carries on. False when `f` threw.
    template <class F> bool guarded(const EngineObject* where, const char* step, F&& f);
    void startRoutine(Component& owner, Routine r);

    // ---- frames
    void frame();
    void runFrames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // Whether a frame is running (between the first phase and the end of the frame).
    bool inFrame() const { return inFrame_; }
    // Changes whenever an object or a component comes, goes or moves in the hierarchy: what
    // a component found in the hierarchy stays where it was while this reads the same.
    std::uint64_t structureSerial() const { return structureSerial_; }
    // Real seconds for the next frame when not in fixed-step mode.
    void setRealDelta(float dt) { realDelta_ = dt; }
    // Whether this frame (or, between frames, the last one) was suspended: no game step ran,
    // game and real time held; services read it to keep input and events from the game.
    bool suspended() const { return suspended_; }
    // Whether a service suspends the world now, so the next frame will be suspended.
    bool suspendRequested() const { return anyServiceSuspends(); }

    // ---- scenes
    void setBuildList(std::vector<SceneEntry> list) { buildList_ = std::move(list); }
    const std::vector<SceneEntry>& buildList() const { return buildList_; }
    void setSceneLoader(std::function<void(World&, const SceneEntry&)> loader) { loader_ = std::move(loader); }
    // Takes effect after the current frame.
    void loadScene(int index);
    void loadScene(const std::string& name);
    int sceneIndex() const { return sceneIndex_; }
    std::string sceneName() const;
    bool loadPending() const { return pendingScene_.has_value(); }
    std::uint64_t loadsCompleted() const { return loadsCompleted_; }
    // Loads now, outside a frame (start-up and tests).
    void loadSceneNow(int index);

    // ---- services and shared facilities
    template <class T> T& service();
    template <class T> T* findService() const;
    template <class T> void setService(std::unique_ptr<T> s);
    Log& log() { return log_; }
    const Log& log() const { return log_; }
    Random& random() { return random_; }
    SettingsStore& store() { return *store_; }
    void setStore(std::shared_ptr<SettingsStore> s) { store_ = std::move(s); }
    std::shared_ptr<SettingsStore> storePtr() const { return store_; }
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Logs the "Engine error: " line for a failed step.
    void reportError(const EngineObject* where, const char* step, const std::string& what);

    // The step of the innermost guarded call running now ("update", "onTriggerEnter", an
    // operation's name, ...); "" outside every guarded call.
    const char* currentStep() const { return step_; }

    // Registered class-wide state resets (shared instances, flags): run by every new World.
    static void addStaticReset(void (*fn)());

private:
    friend class GameObject;
    friend class Component;
    friend struct WaitSeconds;

    struct Invocation {
        RefBase target;
        std::string op;
        std::function<void()> fn;
        std::any arg;
        double due;
        std::uint64_t seq;
    };
    struct Wait {
        RefBase owner;
        std::coroutine_handle<Routine::promise_type> handle;
        double due;
        std::uint64_t seq;
    };
    struct TimedDestroy {
        RefBase target;
        double due;
    };

    void runStart();
    void runUpdate(bool late);
    void runDelayed();
    void endOfFrame();
    void applySceneLoad();
    void rebuildOrder();
    void markDirty() {
        orderDirty_ = tagsDirty_ = true;
        ++structureSerial_;
    }
    void activateTree(GameObject& obj);
    void deactivateTree(GameObject& obj);
    void awakeAndEnable(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void queueStart(Component& c);
    void removeNow(GameObject* obj);
    void destroyTreeCallbacks(GameObject& obj);
    void resume(Component& owner, std::coroutine_handle<Routine::promise_type> handle);
    std::unique_ptr<GameObject> detach(GameObject* obj);
    void attachRoot(std::unique_ptr<GameObject> obj);
    void servicesPhase(Phase p);
    bool anyServiceSuspends() const;
    void noteSceneSearch(const char* what) const;
    const std::vector<GameObject*>* taggedList(const std::string& tag) const;
    void rebuildTags() const;

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::unique_ptr<GameObject>> templates_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Component*> updateOrder_;
    std::vector<Component*> lateOrder_;
    bool orderDirty_ = true;
    std::uint64_t structureSerial_ = 1;
    mutable bool tagsDirty_ = true;
    mutable std::unordered_map<std::string, std::vector<GameObject*>> tagged_;  // every object's tag
    std::vector<GameObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<TimedDestroy> timedDestroy_;
    std::vector<Invocation> invokes_;
    double earliestDue_ = std::numeric_limits<double>::infinity();  // of invokes_; lower bound
    std::vector<Wait> waits_;
    std::vector<Invocation> dueInvokes_;  // runDelayed's scratch
    std::vector<Wait> dueWaits_;
    std::uint64_t seq_ = 0;
    int batch_ = 0;
    std::vector<GameObject*> batchRoots_;

    Time time_;
    float realDelta_ = 1.f / 60.f;
    Random random_;
    Log log_;
    std::shared_ptr<SettingsStore> store_;
    std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;

    std::vector<SceneEntry> buildList_;
    std::function<void(World&, const SceneEntry&)> loader_;
    std::optional<int> pendingScene_;
    int sceneIndex_ = -1;
    std::uint64_t loadsCompleted_ = 0;
    bool quitRequested_ = false;
    const char* step_ = "";
    const EngineObject* where_ = nullptr;  // whose guarded call runs now
    mutable EnabledLists enabledLists_;
    mutable FrameSearches frameSearches_;
    bool inFrame_ = false;
    bool loadingScene_ = false;
    bool suspended_ = false;
    World* previous_ = nullptr;
};

template <class F> inline bool World::guarded(const EngineObject* where, const char* step, F&& f) {
    const char* prev = step_;
    const EngineObject* prevWhere = where_;
    step_ = step;
    where_ = where;
    bool ok = true;
    try {
        f();
    } catch (const std::exception& e) {
        ok = false;
        reportError(where, step, e.what());
    }
    step_ = prev;
    where_ = prevWhere;
    return ok;
}

template <class T> EnabledView<T> World::enabled() const {
    EnabledLists::List* l = enabledLists_.list(T::staticType());
    if (!l) throwEngineError(T::staticType().name + " keeps no list of its enabled components");
    return EnabledView<T>(l);
}

template <class T> T& World::service() {
    for (auto& [t, s] : services_)
        if (t == std::type_index(typeid(T))) return static_cast<T&>(*s);
    services_.emplace_back(std::type_index(typeid(T)), std::make_unique<T>(*this));
    return static_cast<T&>(*services_.back().second);
}

template <class T> T* World::findService() const {
    for (auto& [t, s] : services_)
        if (t == std::type_index(typeid(T))) return static_cast<T*>(s.get());
    return nullptr;
}

template <class T> void World::setService(std::unique_ptr<T> s) {
    for (auto& [t, old] : services_)
        if (t == std::type_index(typeid(T))) {
            old = std::move(s);
            return;
        }
    services_.emplace_back(std::type_index(typeid(T)), std::move(s));
}

template <class T> T* World::findObjectOfType() const {
    noteSceneSearch("findObjectOfType");
    for (auto& r : roots_)
        if (auto p = r->getComponentInChildren<T>(false)) return p;
    return nullptr;
}

template <class T> std::vector<T*> World::findObjectsOfType() const {
    noteSceneSearch("findObjectsOfType");
    std::vector<T*> out;
    for (auto& r : roots_) {
        auto v = r->getComponentsInChildren<T>(false);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

}  // namespace ts

// Registers a reset of class-wide state that every new World runs first.
#define TS_STATIC_RESET(name)                                       \
    static void ts_reset_##name();                                  \
    [[maybe_unused]] static const bool ts_reset_registered_##name = \
        (::ts::World::addStaticReset(&ts_reset_##name), true);      \
    static void ts_reset_##name()
