// Components: the behaviour attached to a GameObject, their life-cycle callbacks, and the
// registry of component types with their public operations by name (for buttons, delayed
// calls, messages and the scenario runner).
//
// A component class starts with TS_COMPONENT(Name) and its .cpp registers it with
//     TS_REGISTER(Name, Base) { ops("StartGame", &Name::StartGame); }
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

#include <any>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ts {

class Component;
class GameObject;
class Transform;
class World;
class Gizmos;

// A public operation: a name with a form that takes no argument, one that takes one, or
// both (an overloaded member). A call with an argument goes to the form that takes one and a
// call without to the form that takes none; when the name has one form only, that form takes
// every call (without an argument a parameter receives its type's default, and an argument
// given to a form that takes none is dropped).
struct Operation {
    std::function<void(Component&)> none;                  // the form without an argument
    std::function<void(Component&, const std::any&)> one;  // the form with one
    bool takesArgument() const { return static_cast<bool>(one); }
    void call(Component& c, const std::any& arg) const {
        if (one && (arg.has_value() || !none)) one(c, arg);
        else none(c);
    }
};

// Which life-cycle callbacks a type overrides, so the frame loop skips the others.
enum Callback : unsigned {
    kHasStart = 1u << 0,
    kHasUpdate = 1u << 1,
    kHasLateUpdate = 1u << 2,
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::unique_ptr<Component> (*create)() = nullptr;
    unsigned callbacks = 0;
    std::unordered_map<std::string, Operation> ops;
    int enabledList = -1;  // the World keeps a list of its enabled components (listEnabled), or -1

    const Operation* findOp(const std::string& op) const;
    bool isA(const TypeInfo& other) const;
};

// Gives a type its list in every World (EnabledLists.h).
void listEnabledComponents(TypeInfo& type);
template <class T> class EnabledView;
class EnabledLists;

class Registry {
public:
    static Registry& instance();
    void add(TypeInfo& t);
    const TypeInfo* find(const std::string& name) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::unordered_map<std::string, TypeInfo*> types_;
};

// A fractional number as an integer parameter: one the parameter cannot hold (or NaN) is an
// engine error, since converting it would be undefined.
template <class D, class V> D integerFrom(V v) {
    const V limit = std::ldexp(V(1), std::numeric_limits<D>::digits);
    const bool fits = std::is_signed_v<D> ? (v >= -limit && v < limit) : (v > V(-1) && v < limit);
    if (!fits)
        throwEngineError("operation argument " + std::to_string(v) + " is out of range for an integer parameter");
    return static_cast<D>(v);
}

// Converts an operation's argument to the parameter type: numbers convert between each
// other, strings are strings, anything else must be of the exact type.
template <class P> P argAs(const std::any& a) {
    using D = std::decay_t<P>;
    if (!a.has_value()) return D{};
    if constexpr (std::is_arithmetic_v<D>) {
        constexpr bool integral = std::is_integral_v<D> && !std::is_same_v<D, bool>;
        if (auto v = std::any_cast<int>(&a)) return static_cast<D>(*v);
        if (auto v = std::any_cast<float>(&a)) {
            if constexpr (integral) return integerFrom<D>(*v);
            else return static_cast<D>(*v);
        }
        if (auto v = std::any_cast<double>(&a)) {
            if constexpr (integral) return integerFrom<D>(*v);
            else return static_cast<D>(*v);
        }
        if (auto v = std::any_cast<bool>(&a)) return static_cast<D>(*v);
        if (auto v = std::any_cast<long long>(&a)) return static_cast<D>(*v);
        throwEngineError("operation argument is not a number");
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto v = std::any_cast<std::string>(&a)) return *v;
        if (auto v = std::any_cast<const char*>(&a)) return *v;
        throwEngineError("operation argument is not a text");
    } else {
        if (auto v = std::any_cast<D>(&a)) return *v;
        throwEngineError("operation argument has the wrong type");
    }
}

template <class T> class OpTable {
public:
    explicit OpTable(TypeInfo& t) : t_(t) {}
    // Registering both forms under one name gives the name both; a form registered again
    // replaces the earlier one.
    template <class C> void operator()(const std::string& name, void (C::*fn)()) {
        t_.ops[name].none = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    }
    template <class C, class P> void operator()(const std::string& name, void (C::*fn)(P)) {
        t_.ops[name].one = [fn](Component& c, const std::any& a) { (static_cast<T&>(c).*fn)(argAs<P>(a)); };
    }
    // Every World keeps a list of this type's enabled components (World::enabled<T>()), so
    // that code running every frame finds them without searching the scene.
    void listEnabled() { listEnabledComponents(t_); }

private:
    TypeInfo& t_;
};

template <class T> TypeInfo makeTypeInfo(const char* name, const TypeInfo* base, void (*registerOps)(OpTable<T>&));

// A field value a component cannot use, found when its file is loaded.
struct FieldProblem {
    std::string field;
    std::string problem;
};

class Component : public EngineObject {
public:
    static TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, on an object active in the scene (templates never are).
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    template <class T> T* getComponent() const;

    // Schedules the operation registered under `op` after `seconds` of game time.
    void invoke(const std::string& op, float seconds);
    void invoke(const std::string& op, float seconds, std::any arg);
    // Schedules a C++ callable owned by this component (dropped with its object).
    void invokeFn(std::function<void()> fn, float seconds);
    void cancelInvoke(const std::string& op);

    virtual void describe(Fields&) {}
    // What is wrong with the values a scene file gave this component, if anything; the scene
    // loader asks once a file has set its fields and refuses the file with the answer.
    virtual std::optional<FieldProblem> checkFields() const { return std::nullopt; }

    // Life cycle, in the order the engine calls them.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Physics trigger volumes: `other` is the object whose collider entered or left.
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onTriggerExit(GameObject& /*other*/) {}
    // The editor-view marker step: shapes for the debug overlay, and derived scene data.
    virtual void drawGizmos(Gizmos&) {}

    std::string describePath() const override;

private:
    friend class GameObject;
    friend class World;
    friend class EnabledLists;
    template <class T> friend class EnabledView;
    GameObject* object_ = nullptr;
    std::uint64_t enableSerial_ = 0;  // the enabling its entries in the World's lists stand for; 0 while disabled
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not since
    bool startQueued_ = false;
};

template <class T> TypeInfo makeTypeInfo(const char* name, const TypeInfo* base, void (*registerOps)(OpTable<T>&)) {
    TypeInfo t;
    t.name = name;
    t.base = base;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    if (!std::is_same_v<decltype(&T::start), void (Component::*)()>) t.callbacks |= kHasStart;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) t.callbacks |= kHasUpdate;
    // (An override inherited from a base shows through &T::name as well.)
    if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) t.callbacks |= kHasLateUpdate;
    OpTable<T> table(t);
    if (registerOps) registerOps(table);
    return t;
}

}  // namespace ts

#define TS_COMPONENT(T)                  \
public:                                  \
    static ::ts::TypeInfo& staticType(); \
    const ::ts::TypeInfo& type() const override { return staticType(); }

#define TS_REGISTER(T, Base)                                                                                        \
    static void ts_registerOps_##T(::ts::OpTable<T>& ops);                                                          \
    ::ts::TypeInfo& T::staticType() {                                                                               \
        static ::ts::TypeInfo info = ::ts::makeTypeInfo<T>(#T, &Base::staticType(), &ts_registerOps_##T);           \
        return info;                                                                                                \
    }                                                                                                               \
    [[maybe_unused]] static const bool ts_registered_##T = (::ts::Registry::instance().add(T::staticType()), true); \
    static void ts_registerOps_##T([[maybe_unused]] ::ts::OpTable<T>& ops)
