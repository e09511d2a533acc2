// Field reflection. Every component (and every small value type that a scene can hold)
// describes its fields once, in declaration order:
//     void describe(Fields& f) override {
//         Base::describe(f);
//         f("TimeSpawn", TimeSpawn);
//         f.state("compbool", compbool);
//     }
// Scene fields are loaded from files and copied with objects; state fields are never loaded
// or copied but can be read and set by the scenario runner. A Fields visitor receives each
// field as a type-erased FieldView; the loader, the copier and the runner are such visitors.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace ts {

class Fields;

enum class FieldKind { Int, Float, Bool, String, Vec2, Vec3, Color, Quat, Ref, List, Struct };

struct FieldView;

struct RefInfo {
    const char* typeName;            // "GameObject" or a component type
    bool (*accepts)(EngineObject*);  // is the object of the referenced type?
};

struct ListInfo {
    std::size_t (*size)(void* list);
    void (*resize)(void* list, std::size_t n);
    FieldView (*element)(void* list, std::size_t i);
};

struct StructInfo {
    void (*describe)(void* value, Fields& f);
};

struct FieldView {
    FieldKind kind;
    void* ptr;
    const RefInfo* ref = nullptr;
    const ListInfo* list = nullptr;
    const StructInfo* strct = nullptr;
    bool isEnum = false;
};

template <class T> FieldView viewOf(T& v);
// What a field of type T looks like, with no value behind it (ptr null).
template <class T> FieldView fieldShape();

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type { using Elem = E; };
template <class T> struct IsRef : std::false_type {};
template <class U> struct IsRef<Ref<U>> : std::true_type { using Target = U; };

template <class U> bool acceptsType(EngineObject* o) { return dynamic_cast<U*>(o) != nullptr; }

template <class U> const char* refTypeName();

template <class E> struct ListOps {
    static std::size_t size(void* l) { return static_cast<std::vector<E>*>(l)->size(); }
    static void resize(void* l, std::size_t n) { static_cast<std::vector<E>*>(l)->resize(n); }
    static FieldView element(void* l, std::size_t i) { return viewOf((*static_cast<std::vector<E>*>(l))[i]); }
    static constexpr ListInfo info{&size, &resize, &element};
};

template <class S> struct StructOps {
    static void describe(void* v, Fields& f) { static_cast<S*>(v)->describe(f); }
    static constexpr StructInfo info{&describe};
};
}  // namespace detail

// The type name a reference to U is checked against; components provide staticType().
template <class U> const char* detail::refTypeName() {
    if constexpr (requires { U::staticType(); }) return U::staticType().name.c_str();
    else return U::kTypeName;
}

template <class U> struct RefInfoFor {
    static const RefInfo& get() {
        static const RefInfo info{detail::refTypeName<U>(), &detail::acceptsType<U>};
        return info;
    }
};

template <class T> FieldView fieldShape() {
    using D = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<D, bool>) return {FieldKind::Bool, nullptr};
    else if constexpr (std::is_enum_v<D>) {
        static_assert(sizeof(D) == sizeof(int), "reflected enums are int-sized");
        return {FieldKind::Int, nullptr, nullptr, nullptr, nullptr, true};
    } else if constexpr (std::is_same_v<D, int>) return {FieldKind::Int, nullptr};
    else if constexpr (std::is_same_v<D, float>) return {FieldKind::Float, nullptr};
    else if constexpr (std::is_same_v<D, std::string>) return {FieldKind::String, nullptr};
    else if constexpr (std::is_same_v<D, Vec2>) return {FieldKind::Vec2, nullptr};
    else if constexpr (std::is_same_v<D, Vec3>) return {FieldKind::Vec3, nullptr};
    else if constexpr (std::is_same_v<D, Color>) return {FieldKind::Color, nullptr};
    else if constexpr (std::is_same_v<D, Quat>) return {FieldKind::Quat, nullptr};
    else if constexpr (detail::IsRef<D>::value)
        return {FieldKind::Ref, nullptr, &RefInfoFor<typename detail::IsRef<D>::Target>::get()};
    else if constexpr (detail::IsVector<D>::value)
        return {FieldKind::List, nullptr, nullptr, &detail::ListOps<typename detail::IsVector<D>::Elem>::info};
    else if constexpr (requires(D & s, Fields & f) { s.describe(f); })
        return {FieldKind::Struct, nullptr, nullptr, nullptr, &detail::StructOps<D>::info};
    else static_assert(sizeof(D) == 0, "this field type cannot be reflected");
}

template <class T> FieldView viewOf(T& v) {
    FieldView view = fieldShape<T>();
    view.ptr = &v;
    return view;
}

// Whether a view is of a field of type T: the same kind and, for enums, references, lists
// and structs, the same enum-ness, target, element and struct type.
template <class T> bool holds(const FieldView& v) {
    const FieldView want = fieldShape<T>();
    return v.kind == want.kind && v.isEnum == want.isEnum && v.ref == want.ref && v.list == want.list &&
           v.strct == want.strct;
}

class Fields {
public:
    virtual ~Fields() = default;
    template <class T> void operator()(const char* name, T& value) { field(name, viewOf(value), false); }
    template <class T> void state(const char* name, T& value) { field(name, viewOf(value), true); }

    virtual void field(const char* name, const FieldView& view, bool isState) = 0;
};

// The fields a component or struct describes, in order (the copier, the loader, the writer).
// Names point at the describe's own strings, which are literals: no copies are made.
struct FieldList : Fields {
    struct Entry {
        const char* name;
        FieldView view;
        bool isState;
    };
    std::vector<Entry> entries;
    void field(const char* name, const FieldView& view, bool isState) override {
        entries.push_back({name, view, isState});
    }
    const Entry* find(const std::string& name) const {
        for (const Entry& e : entries)
            if (name == e.name) return &e;
        return nullptr;
    }
};

// Finds one field by name (scene or state); used by the scenario runner and tests.
struct FoundField {
    bool found = false;
    FieldView view{FieldKind::Int, nullptr};
    bool isState = false;
};

class FieldFinder : public Fields {
public:
    explicit FieldFinder(std::string name) : name_(std::move(name)) {}
    void field(const char* name, const FieldView& view, bool isState) override {
        if (!result.found && name_ == name) result = {true, view, isState};
    }
    FoundField result;

private:
    std::string name_;
};

// The field `name` of a component (or of a struct that describes itself) as the T it is:
// null when it has no field of that name or the field is not a T.
template <class T, class Owner> T* typedField(Owner& owner, const char* name) {
    FieldFinder finder(name);
    owner.describe(finder);
    if (!finder.result.found || !holds<T>(finder.result.view)) return nullptr;
    return static_cast<T*>(finder.result.view.ptr);
}

}  // namespace ts
