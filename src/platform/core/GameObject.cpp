// GameObject hierarchy, activation and the Transform's world-space arithmetic.
#include "platform/core/GameObject.h"

#include "platform/core/World.h"

namespace ts {

// ---- Transform

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

// Nothing is cached: each call recurses through the parents to the root, so the cost grows with
// depth and a moved ancestor shows at once.
Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

// Scales multiply axis by axis and ignore rotation, so the skew from a rotated child under an
// unevenly scaled parent is not represented.
Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& world) {
    const Transform* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(world) : world;
}

void Transform::setRotation(const Quat& world) {
    const Transform* p = parent();
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
}

// Scale, then rotation, then translation: with position (10,0,0), scale 2 and no rotation, local
// (1,0,0) becomes (12,0,0).
Vec3 Transform::transformPoint(const Vec3& local) const { return position() + rotation() * (lossyScale() * local); }

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    Vec3 s = lossyScale();
    Vec3 d = glm::inverse(rotation()) * (world - position());
    // Undoes transformPoint in reverse order; an axis scaled to zero has no inverse and yields 0
    // instead of a division by zero.
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Vec3 Transform::pointInParentSpace(const Vec3& world) const {
    const Transform* p = parent();
    return p ? p->inverseTransformPoint(world) : world;
}

// Multiplying on the right turns about the object's own axis, not its parent's; normalizing stops
// rounding from building up over many small turns.
void Transform::rotateLocal(const Vec3& axis, float degrees) {
    localRotation_ = glm::normalize(localRotation_ * math::angleAxis(degrees, axis));
}

// ---- GameObject

GameObject::GameObject(World& world, std::string n) : transform_(*this), world_(world), name(std::move(n)) {}

GameObject::~GameObject() {
    // Components before children, matching construction in reverse.
    components_.clear();
    children_.clear();
}

bool GameObject::activeInHierarchy() const {
    if (template_ || !inScene_) return false;
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    // Read before the flag changes, since activeInHierarchy() looks at active_ itself.
    bool wasActive = activeInHierarchy();
    active_ = on;
    if (template_ || !inScene_) return;
    bool nowActive = activeInHierarchy();
    // Under an inactive ancestor both values are false: the flag is stored, and no activation
    // runs.
    if (wasActive == nowActive) return;
    if (nowActive) world_.activateTree(*this);
    else world_.deactivateTree(*this);
}

GameObject& GameObject::child(int index) const {
    if (index < 0 || index >= childCount())
        throwEngineError("child index " + std::to_string(index) + " is outside the " + std::to_string(childCount()) +
                         " children of " + path());
    return *children_[static_cast<std::size_t>(index)];
}

GameObject* GameObject::childOrNull(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

// Searches direct children only; among equal names the first in child order wins.
GameObject* GameObject::findChild(const std::string& childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name : name; }

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // Starts at newParent itself, so parenting an object to itself is refused too. The throw comes
    // before any change, leaving the hierarchy intact.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) throwEngineError("cannot make " + path() + " a child of its own descendant");
    // The world pose must be read while the old parent is still linked, because it is computed
    // through that chain.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    bool wasActive = activeInHierarchy();
    std::unique_ptr<GameObject> self = world_.detach(this);
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
    } else {
        world_.attachRoot(std::move(self));
    }
    // The whole subtree is now where its new root is: in the scene, or part of a template.
    bool inScene = newParent ? newParent->inScene_ : inScene_;
    bool isTemplate = newParent ? newParent->template_ : template_;
    // The lambda receives itself as an argument because it cannot otherwise call itself by name.
    auto mark = [&](auto& self, GameObject& o) -> void {
        o.inScene_ = inScene;
        o.template_ = isTemplate;
        for (auto& ch : o.children_) self(self, *ch);
    };
    mark(mark, *this);
    // Scale is not compensated, so the world size may change with the new parent. Without
    // keepWorldPose the local values stay and the object moves along with its new parent.
    if (keepWorldPose) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    world_.markDirty();
    // Activation comes last, once links, flags and pose are settled.
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive) world_.activateTree(*this);
        else world_.deactivateTree(*this);
    }
}

Component* GameObject::addComponent(const TypeInfo& type) {
    if (!type.create) throwEngineError("component type " + type.name + " cannot be created");
    std::unique_ptr<Component> c = type.create();
    c->object_ = this;
    Component* raw = c.get();
    // Stored with its owner set before awake() runs, so awake() can use gameObject() and find the
    // component through getComponent().
    components_.push_back(std::move(c));
    world_.markDirty();
    // On an inactive object or during a batch, awoken_ stays false and awake() is not called here.
    if (activeInHierarchy() && world_.batch_ == 0) {
        raw->awoken_ = true;
        world_.guarded(raw, "awake", [&] { raw->awake(); });
        // Checked again because awake() may have disabled the component or deactivated its object.
        if (raw->enabled_ && activeInHierarchy()) world_.enableComponent(*raw);
    }
    return raw;
}

// A component of a derived type matches as well; the earliest added match is returned, or null.
Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->type().isA(type)) return c.get();
    return nullptr;
}

}  // namespace ts
