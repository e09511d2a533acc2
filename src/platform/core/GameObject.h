// GameObject and Transform: named, tagged objects in a hierarchy, each with a transform and
// an ordered list of components. An object is active in the scene when it and all its
// ancestors are active; templates (assets, never part of a scene) are never active there.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace ts {

class GameObject;
class World;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) { localRotation_ = math::euler(e); }

    Vec3 position() const;
    Quat rotation() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 up() const { return rotation() * math::kUp; }
    Vec3 right() const { return rotation() * math::kRight; }

    // From this transform's local space to the world, and back.
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    // A world point in the coordinates of this transform's parent (the world for a root).
    Vec3 pointInParentSpace(const Vec3& world) const;
    // Rotates about an axis given in local space (self) by degrees.
    void rotateLocal(const Vec3& axis, float degrees);
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

private:
    // The pose first: it sits beside the object's parent and flags (see GameObject).
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    GameObject& owner_;
};

// Laid out for a crowd's frame, which reads thousands of objects spread over the heap: what
// nearly every per-frame step reads (the parent, the flags, the pose) comes first, within
// the object's first two cache lines, the names last.
class GameObject final : public EngineObject {
public:
    static constexpr const char* kTypeName = "GameObject";

    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on);
    bool isTemplate() const { return template_; }
    bool destroyed() const { return destroyed_; }

    GameObject* parent() const { return parent_; }
    void setParent(GameObject* parent, bool keepWorldPose = true);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Child by index; an index past the children is an engine error.
    GameObject& child(int index) const;
    GameObject* childOrNull(int index) const;
    GameObject* findChild(const std::string& childName) const;
    GameObject& root();
    // Names from the scene root, joined by '/'.
    std::string path() const;
    std::string describePath() const override { return path(); }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* addComponent(const TypeInfo& type);
    template <class T> T* addComponent() { return static_cast<T*>(addComponent(T::staticType())); }
    template <class T> T* getComponent() const;
    Component* getComponent(const TypeInfo& type) const;
    // This object first, then its descendants depth-first; `includeInactive` as named.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // Calls f(Component&) on each component the object has now, in order, for messages and
    // events that may add or destroy components: one destroyed before its turn is skipped,
    // one added meanwhile waits for the next time.
    template <class F> void forEachComponentNow(F&& f) const;

private:
    friend class World;
    friend class Component;
    GameObject* parent_ = nullptr;
    bool active_ = true;
    bool template_ = false;
    bool destroyed_ = false;  // destroy requested; removed at the end of the frame
    bool surviveLoads_ = false;
    bool inScene_ = false;  // attached to the world's roots (not a template, not detached)
    Transform transform_;
    World& world_;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;

public:
    std::string name;
    std::string tag;
};

template <class T> T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
    if (auto p = getComponent<T>()) return p;
    for (auto& ch : children_) {
        if (!includeInactive && !ch->active_) continue;
        if (auto p = ch->getComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto walk = [&](auto& self, const GameObject& o) -> void {
        if (!includeInactive && !o.active_) return;
        for (auto& c : o.components_)
            if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (auto& ch : o.children_) self(self, *ch);
    };
    walk(walk, *this);
    return out;
}

template <class F> void GameObject::forEachComponentNow(F&& f) const {
    std::vector<Ref<Component>> now;
    now.reserve(components_.size());
    for (auto& c : components_) now.emplace_back(c.get());
    for (auto& r : now)
        if (Component* c = r.get()) f(*c);
}

template <class T> T* Component::getComponent() const { return object_->getComponent<T>(); }

}  // namespace ts
