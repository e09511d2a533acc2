// Reflected field values to and from JSON: the one place that knows how an int, a vector, a
// colour, a rotation, a reference, a list or a struct is written in a scene file. Used by the
// scene loader and by the scenario runner (set, print).
#pragma once

#include "platform/core/Fields.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ts {

class World;
class GameObject;

// A value that does not fit its field. `where` is the position inside the field ("", "[2]",
// "[1].Delay"), `problem` what was expected and what was found.
class ValueError : public std::runtime_error {
public:
    ValueError(std::string where, std::string problem);
    const std::string& where() const { return where_; }
    const std::string& problem() const { return problem_; }

private:
    std::string where_;
    std::string problem_;
};

// Receives each reference value met while reading (a reference field, or one inside a list or
// struct), with the view of the Ref to set and its position inside the field. It may set the
// reference at once, or keep the view and set it later (the loader does, once every object of
// the file exists); the view stays valid as long as no list holding it is resized.
using RefReader = std::function<void(const nlohmann::json& value, const FieldView& ref, const std::string& where)>;

// Sets the field from `value`; throws ValueError on a value of the wrong shape. Without a
// RefReader, `null` empties a reference and anything else is an error.
void readValue(const nlohmann::json& value, const FieldView& view, const RefReader& refs = {});

// The field as a file would write it. References: null, "@path" or "@path#Type", and a
// template's root as {"template": "templates/X.json"} when its world knows the file.
nlohmann::json writeValue(const FieldView& view);

// A RefReader that resolves "@path" and "@path#Type" among the world's scene objects at once.
RefReader refsInWorld(World& world);

// How a JSON value reads in a message: strings quoted, long lists and objects cut short.
std::string describeJson(const nlohmann::json& value);

// What a reference field can hold, for messages ("GameObject", "Text").
inline std::string refTypeName(const FieldView& ref) { return ref.ref ? ref.ref->typeName : "object"; }

// "@Canvas/HUD#Text" split into its path ("Canvas/HUD") and component type ("Text", or "").
struct RefPath {
    std::string path;
    std::string type;
};
// False, with `problem` set, when `text` is not of that form.
bool parseRefPath(const std::string& text, RefPath& out, std::string& problem);

// What a reference field gets for the object `obj` named in a file: with a component type, the
// first component of that type (or derived from it); without one, the object itself for an
// object field, or else its first component the field accepts. Null, with `problem` set, when
// there is none or it does not fit the field.
EngineObject* refTarget(GameObject& obj, const std::string& type, const FieldView& ref, std::string& problem);

}  // namespace ts
