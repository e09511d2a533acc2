// The scenario runner's values and references, private to it: what an expression evaluates to
// and how it prints, and a reference - `@Canvas/HUD/Count#Text`, `GameController.Enemieskilled`,
// `@Player.child[0].position.x`, `MenuManager.Gunprice[2]` - walked through a world's objects,
// components and reflected fields to the place it names (docs/scenario-format.md).
#pragma once

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

#include <string>

namespace ts {
class Component;
class GameObject;
class World;
}  // namespace ts

namespace ts::scenario {

// What an expression evaluates to, with its printed form.
struct Value {
    enum class Kind { Number, Bool, String, Text, Word, Vector } kind = Kind::Word;
    double number = 0;
    bool isInt = false;
    std::string text;  // String/Text content, Word itself
    Vec3 vec{};

    std::string shown() const;
    bool numeric() const { return kind == Kind::Number; }
};

Value word(const std::string& w);
Value number(double n, bool isInt);

// A place reached while walking a reference.
struct Node {
    enum class Kind { Object, Component, Field, Vector, Number } kind;
    GameObject* obj = nullptr;
    Component* comp = nullptr;
    FieldView view{FieldKind::Int, nullptr};
    Vec3 vec{};
    double num = 0;
};

// The place `ref` names in `world`; a StepError starting "unknown reference" where it names
// nothing (the object or component may still come: `until` waits on those).
Node resolve(World& world, const std::string& ref);
// A reference field followed to what it names; any other place as it is.
Node deref(const Node& n, const std::string& ref);
// The object at a place, or the object of the component there.
GameObject* asObject(const Node& n, const std::string& ref);
Value valueOf(const Node& n);

}  // namespace ts::scenario
