// The scenario runner's values and references: printing a value, and walking a reference
// one part at a time - its head (an object by path, or a component by type), then each
// #Type, [index], .child[index] and .name after it.
#include "platform/app/ScenarioValues.h"

#include "platform/app/ScenarioSyntax.h"
#include "platform/core/World.h"
#include "platform/ui/Widgets.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace ts::scenario {

namespace {

// Walks a textual reference to a Node and turns a Node into a Value that can be shown. resolve
// lets head find the start, then hands each following part to componentOf, element or dotted,
// which all move the shared index i past what they read. Where a part needs an object, asObject
// and deref follow reference fields to their target. valueOf ends the path by reading the last
// node. Nodes hold plain pointers into the world's objects, so they are good only while those
// objects live.
Value valueOfObject(GameObject* o) { return word(o->activeInHierarchy() ? "active" : "inactive"); }

// The first matching type decides the value; a component that is none of the three can only be
// reported as present.
Value valueOfComponent(Component* c) {
    if (auto* t = dynamic_cast<Text*>(c)) return {Value::Kind::Text, 0, false, t->text, {}};
    if (auto* s = dynamic_cast<Slider*>(c)) return number(s->value(), false);
    if (auto* im = dynamic_cast<Image*>(c)) return number(im->fillAmount(), false);
    return word("present");
}

// Declared ahead because shownList and valueOfView call each other, which is how lists inside
// lists are shown.
Value valueOfView(const FieldView& v);

std::string shownList(const FieldView& v) {
    std::string s = "[";
    std::size_t n = v.list->size(v.ptr);
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + valueOfView(v.list->element(v.ptr, i)).shown();
    return s + "]";
}

Value valueOfView(const FieldView& v) {
    switch (v.kind) {
        case FieldKind::Int: return number(*static_cast<int*>(v.ptr), true);
        case FieldKind::Float: return number(*static_cast<float*>(v.ptr), false);
        // A Bool travels in the number slot as 1 or 0, and shown() turns it back into true or
        // false.
        case FieldKind::Bool: return {Value::Kind::Bool, *static_cast<bool*>(v.ptr) ? 1.0 : 0.0, false, "", {}};
        case FieldKind::String: return {Value::Kind::String, 0, false, *static_cast<std::string*>(v.ptr), {}};
        case FieldKind::Vec2: {
            Vec2 p = *static_cast<Vec2*>(v.ptr);
            return word("(" + formatFloat(p.x) + ", " + formatFloat(p.y) + ")");
        }
        case FieldKind::Vec3: return {Value::Kind::Vector, 0, false, "", *static_cast<Vec3*>(v.ptr)};
        // Euler angles give a rotation the same Vector form as a position.
        case FieldKind::Quat: return {Value::Kind::Vector, 0, false, "", math::eulerAngles(*static_cast<Quat*>(v.ptr))};
        case FieldKind::Color: {
            Color c = *static_cast<Color*>(v.ptr);
            return word("(" + formatFloat(c.r) + ", " + formatFloat(c.g) + ", " + formatFloat(c.b) + ", " +
                        formatFloat(c.a) + ")");
        }
        case FieldKind::Ref: {
            EngineObject* t = static_cast<RefBase*>(v.ptr)->base();
            // An empty reference has a value of its own here, so it can be shown; deref throws
            // when a path tries to go through one.
            if (!t) return word("empty");
            if (auto* o = dynamic_cast<GameObject*>(t)) return valueOfObject(o);
            // The cast is unchecked: it relies on a target that is not a GameObject being a
            // Component.
            return valueOfComponent(static_cast<Component*>(t));
        }
        case FieldKind::List: return word(shownList(v));
        case FieldKind::Struct: return word("{...}");
    }
    return word("?");
}

// With isComponent set only owner is used, otherwise only strct, so the other may be null. owner
// must have been passed as a Component*, since the cast back from void* adjusts nothing.
FoundField findField(void* owner, bool isComponent, const FieldView* strct, const std::string& name) {
    FieldFinder finder(name);
    if (isComponent) static_cast<Component*>(owner)->describe(finder);
    else strct->strct->describe(strct->ptr, finder);
    return finder.result;
}

StepError unknown(const std::string& ref, const std::string& why) {
    return StepError{"unknown reference " + ref + ": " + why};
}

// Where the part starting after `from` ends: at the next of `stops`, or the reference's end.
std::size_t partEnd(const std::string& ref, const char* stops, std::size_t from) {
    // Answering the reference's length when no stop follows lets callers cut the name with substr
    // and makes the loop in resolve end.
    std::size_t end = ref.find_first_of(stops, from);
    return end == std::string::npos ? ref.size() : end;
}

Node componentNode(Component* c) {
    Node n{Node::Kind::Component};
    n.comp = c;
    return n;
}

Node objectNode(GameObject* o) {
    Node n{Node::Kind::Object};
    n.obj = o;
    return n;
}

// The head: `@PATH` (an object), or a component type's first active component in the scene.
Node head(World& world, const std::string& ref, std::size_t& i) {
    if (ref[0] == '@') {
        // A [ does not end a path, so it stays part of the object's name. For "@A/B#Text", i
        // becomes 4 and the path is "A/B".
        i = partEnd(ref, "#.", 1);
        std::string path = ref.substr(1, i - 1);
        GameObject* o = world.findByPath(path);
        if (!o) throw unknown(ref, "no object at " + path);
        return objectNode(o);
    }
    i = partEnd(ref, ".[", 0);
    std::string typeName = ref.substr(0, i);
    const TypeInfo* type = Registry::instance().find(typeName);
    if (!type) throw unknown(ref, "no component type " + typeName);
    Component* c = world.findObjectOfType(*type);
    if (!c) throw unknown(ref, "no active " + typeName + " in the scene");
    return componentNode(c);
}

// `#Type` at i: that component of the object reached.
Node componentOf(const Node& node, const std::string& ref, std::size_t& i) {
    // i stands on the #, so the name starts one further: in "@Menu#Slider.value" i is 5, end is 12
    // and the name is the 6 characters "Slider".
    std::size_t end = partEnd(ref, ".[#", i + 1);
    std::string typeName = ref.substr(i + 1, end - i - 1);
    i = end;
    // The # may also follow a component or a reference field; the search then runs on the object
    // behind it.
    GameObject* o = asObject(node, ref);
    const TypeInfo* type = Registry::instance().find(typeName);
    if (!type) throw unknown(ref, "no component type " + typeName);
    Component* comp = o->getComponent(*type);
    if (!comp) throw unknown(ref, o->path() + " has no " + typeName);
    return componentNode(comp);
}

// `[N]` at i: that element of the list reached.
Node element(const Node& node, const std::string& ref, std::size_t& i) {
    std::size_t end = ref.find(']', i);
    if (end == std::string::npos) throw unknown(ref, "missing ]");
    long long idx;
    if (!parseInt(ref.substr(i + 1, end - i - 1), idx)) throw unknown(ref, "bad index");
    // Only a list field can be indexed, and this must hold before view.list is used below.
    if (node.kind != Node::Kind::Field || node.view.kind != FieldKind::List)
        throw unknown(ref, "[" + std::to_string(idx) + "] on something that is not a list");
    std::size_t n = node.view.list->size(node.view.ptr);
    // parseInt accepts a minus sign, so negative indices are turned away here. A list of 3 takes 0
    // to 2, an empty one nothing.
    if (idx < 0 || static_cast<std::size_t>(idx) >= n)
        throw unknown(ref, "index " + std::to_string(idx) + " outside a list of " + std::to_string(n));
    // The copy stays a Field node and only its view changes, so an element that is itself a list
    // can be indexed again.
    Node out = node;
    out.view = node.view.list->element(node.view.ptr, static_cast<std::size_t>(idx));
    i = end + 1;
    return out;
}

// `.child[N]` at i, with i at its `[`: that child of the object reached.
Node child(const Node& node, const std::string& ref, std::size_t& i) {
    std::size_t close = ref.find(']', i);
    long long idx;
    // The order matters: the missing bracket is ruled out before close is used, and idx is
    // compared only once parseInt has set it. The upper bound keeps the cast to int below exact.
    if (close == std::string::npos || !parseInt(ref.substr(i + 1, close - i - 1), idx) || idx < 0 || idx > INT_MAX)
        throw unknown(ref, "bad child index");
    GameObject* o = asObject(node, ref);
    GameObject* ch = o->childOrNull(static_cast<int>(idx));
    if (!ch) throw unknown(ref, o->path() + " has no child " + std::to_string(idx));
    i = close + 1;
    return objectNode(ch);
}

// `.name` on what was reached: a position's coordinate, a list's length, a field of a
// structure or a component, an object's position or rotation.
Node member(const Node& in, const std::string& name, const std::string& ref) {
    if (in.kind == Node::Kind::Vector) {
        Node out{Node::Kind::Number};
        if (name == "x") out.num = in.vec.x;
        else if (name == "y") out.num = in.vec.y;
        else if (name == "z") out.num = in.vec.z;
        else throw unknown(ref, "." + name + " on a position");
        return out;
    }
    if (name == "length" && in.kind == Node::Kind::Field && in.view.kind == FieldKind::List) {
        Node out{Node::Kind::Number};
        out.num = static_cast<double>(in.view.list->size(in.view.ptr));
        return out;
    }
    // The coordinates are copied into a Vector node and the call repeated once; the branch at the
    // top then returns or throws.
    if (in.kind == Node::Kind::Field && in.view.kind == FieldKind::Vec3) {
        Node v{Node::Kind::Vector};
        v.vec = *static_cast<Vec3*>(in.view.ptr);
        return member(v, name, ref);
    }
    if (in.kind == Node::Kind::Field && in.view.kind == FieldKind::Struct) {
        FoundField f = findField(nullptr, false, &in.view, name);
        if (!f.found) throw unknown(ref, "no field " + name);
        Node out{Node::Kind::Field};
        out.view = f.view;
        return out;
    }
    // From here a reference field stands for its target, so its name is looked up there. Other
    // fields pass through unchanged and end at the throw below.
    Node n = deref(in, ref);
    if (n.kind == Node::Kind::Component) {
        // The component's own fields come first: one named position or rotation hides the
        // object's.
        FoundField f = findField(n.comp, true, nullptr, name);
        if (f.found) {
            Node out{Node::Kind::Field};
            out.view = f.view;
            return out;
        }
    }
    if (n.kind == Node::Kind::Component || n.kind == Node::Kind::Object) {
        GameObject* o = n.kind == Node::Kind::Object ? n.obj : &n.comp->gameObject();
        if (name == "position") {
            Node v{Node::Kind::Vector};
            v.vec = o->transform().position();
            return v;
        }
        if (name == "rotation") {
            Node v{Node::Kind::Vector};
            v.vec = o->transform().eulerAngles();
            return v;
        }
    }
    throw unknown(ref, "no field " + name);
}

// `.name` or `.child[N]` at i.
Node dotted(const Node& node, const std::string& ref, std::size_t& i) {
    // Stopping at [ leaves an index such as the one in ".items[2]" for resolve's next round.
    std::size_t end = partEnd(ref, ".[#", i + 1);
    std::string name = ref.substr(i + 1, end - i - 1);
    i = end;
    // child is special only with a [ right after it; without one it is looked up like other names.
    if (name == "child" && i < ref.size() && ref[i] == '[') return child(node, ref, i);
    return member(node, name, ref);
}

}  // namespace

std::string Value::shown() const {
    switch (kind) {
        case Kind::Number:
            // Below 9e15 a double still holds every whole number exactly and the cast to long long
            // fits.
            if (isInt && std::fabs(number) < 9e15) return std::to_string(static_cast<long long>(number));
            // formatFloat takes a float, so a number beyond float's range is printed as a double
            // instead.
            return std::fabs(number) <= FLT_MAX ? formatFloat(static_cast<float>(number)) : std::to_string(number);
        case Kind::Bool: return number != 0 ? "true" : "false";
        // Only a Text component's text is shown in quotes with escapes; a String field falls to
        // the default and is shown bare.
        case Kind::Text: return quote(text);
        case Kind::Vector: return formatVec3(vec);
        default: return text;
    }
}

Value word(const std::string& w) { return {Value::Kind::Word, 0, false, w, {}}; }
Value number(double n, bool isInt) { return {Value::Kind::Number, n, isInt, "", {}}; }

Node resolve(World& world, const std::string& ref) {
    if (ref.empty()) throw StepError{"empty reference"};
    std::size_t i = 0;
    Node node = head(world, ref, i);
    // Each case moves i forward by at least one character or throws, so the walk ends.
    while (i < ref.size()) {
        switch (ref[i]) {
            case '#': node = componentOf(node, ref, i); break;
            case '[': node = element(node, ref, i); break;
            case '.': node = dotted(node, ref, i); break;
            // Reached when something else follows a closing bracket, as in "[0]x".
            default: throw StepError{"unknown reference " + ref};
        }
    }
    return node;
}

// A node that is not a reference field comes back as it is, so callers need not test first.
Node deref(const Node& n, const std::string& ref) {
    if (n.kind != Node::Kind::Field || n.view.kind != FieldKind::Ref) return n;
    EngineObject* t = static_cast<RefBase*>(n.view.ptr)->base();
    if (!t) throw unknown(ref, "the reference is empty");
    if (auto* o = dynamic_cast<GameObject*>(t)) return objectNode(o);
    return componentNode(static_cast<Component*>(t));
}

// A component stands for the object it sits on; coordinates, lengths and plain fields have no
// object and throw.
GameObject* asObject(const Node& in, const std::string& ref) {
    Node n = deref(in, ref);
    if (n.kind == Node::Kind::Object) return n.obj;
    if (n.kind == Node::Kind::Component) return &n.comp->gameObject();
    throw unknown(ref, "not an object");
}

Value valueOf(const Node& n) {
    switch (n.kind) {
        case Node::Kind::Object: return valueOfObject(n.obj);
        case Node::Kind::Component: return valueOfComponent(n.comp);
        case Node::Kind::Field: return valueOfView(n.view);
        case Node::Kind::Vector: return {Value::Kind::Vector, 0, false, "", n.vec};
        // Coordinates and list lengths arrive here, and whole ones count as integers: 3.0 is shown
        // as 3, while 2.5 goes through formatFloat.
        case Node::Kind::Number: return number(n.num, std::floor(n.num) == n.num);
    }
    return word("?");
}

}  // namespace ts::scenario
