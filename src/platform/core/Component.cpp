// Component life-cycle plumbing and the component type registry.
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace ts {

// Resolves component types and their operations by name, and forwards the component calls that
// need the owning object or its world. Each type record points to its base, so operation lookup
// and type tests walk that chain upwards. The registry stores only pointers; the records
// themselves are function-local statics such as the one here. Switching a component on or off
// changes its own flag first and involves the world only when the object is active.
TypeInfo& Component::staticType() {
    static TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        return t;
    }();
    return info;
}

// The walk starts at the most derived type, so an operation registered again under the same name
// hides the one in its base.
const Operation* TypeInfo::findOp(const std::string& op) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->ops.find(op);
        if (it != t->ops.end()) return &it->second;
    }
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// Built on first use, so TS_REGISTER can add types during static initialisation, whichever source
// file is initialised first.
Registry& Registry::instance() {
    static Registry r;
    return r;
}

void Registry::add(TypeInfo& t) { types_[t.name] = &t; }

const TypeInfo* Registry::find(const std::string& name) const {
    // The root type is defined by hand above rather than through TS_REGISTER, so it is answered
    // here without a table entry.
    if (name == "Component") return &Component::staticType();
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> v;
    for (auto& [n, t] : types_) v.push_back(t);
    return v;
}

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object only the flag changes, and the world is not told.
    if (!object_->activeInHierarchy()) return;
    if (on) object_->world().enableComponent(*this);
    else object_->world().disableComponent(*this);
}

void Component::invoke(const std::string& op, float seconds) { world().invoke(*this, op, seconds); }
void Component::invoke(const std::string& op, float seconds, std::any arg) {
    world().invoke(*this, op, seconds, std::move(arg));
}
void Component::invokeFn(std::function<void()> fn, float seconds) { world().invokeFn(*this, std::move(fn), seconds); }
void Component::cancelInvoke(const std::string& op) { world().cancelInvoke(*this, op); }

std::string Component::describePath() const { return object_->path() + "#" + type().name; }

}  // namespace ts
