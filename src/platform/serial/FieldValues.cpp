// Reading and writing reflected field values as JSON, and the rules for what a reference
// written as "@path#Type" points at.
#include "platform/serial/FieldValues.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/serial/TemplateCache.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ts {

using nlohmann::json;

// Turns JSON into reflected field values and back, walking lists and structs recursively through
// FieldView. readValue starts read() with an empty position and each level appends "[i]" or
// ".key", so a ValueError thrown deep inside names the exact spot. References are left to the
// caller: null empties the field, and any other value goes to a RefReader such as the one from
// refsInWorld, which chains parseRefPath, a path lookup and refTarget. Values are stored as they
// are read, so an error part way through a list or struct leaves the earlier parts changed.
ValueError::ValueError(std::string where, std::string problem)
    : std::runtime_error(where.empty() ? problem : where + ": " + problem),
      where_(std::move(where)),
      problem_(std::move(problem)) {}

// The cut text is 40 bytes in all, 37 of the dump and three dots; the words "a list" or "an
// object" come on top of that.
std::string describeJson(const json& v) {
    constexpr std::size_t kMax = 40;
    std::string text = v.dump();
    if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
    if (v.is_array()) return "a list " + text;
    if (v.is_object()) return "an object " + text;
    return text;
}

namespace {

[[noreturn]] void wrong(const std::string& where, const std::string& expected, const json& got) {
    throw ValueError(where, "expected " + expected + ", got " + describeJson(got));
}

// Accepts JSON integers only, so 3.0 is refused although its value is whole. `isEnum` changes just
// the message; the number is not checked against the enum's named values.
int readInt(const json& v, const std::string& where, bool isEnum) {
    const char* expected = isEnum ? "an integer (enum value)" : "an integer";
    if (!v.is_number_integer()) wrong(where, expected, v);
    // Unsigned numbers are tested before any signed read: 18446744073709551615 read as int64_t
    // would turn into -1 and pass the range check below.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) wrong(where, std::string(expected) + " in the 32-bit range", v);
        return static_cast<int>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) wrong(where, std::string(expected) + " in the 32-bit range", v);
    return static_cast<int>(i);
}

float readFloat(const json& v, const std::string& where, const std::string& expected = "a number") {
    if (!v.is_number()) wrong(where, expected, v);
    double d = v.get<double>();
    // Compared as a double, before narrowing: 1e39 is finite but past FLT_MAX, and converting an
    // out-of-range value to float is undefined.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) wrong(where, expected + " in the float range", v);
    return static_cast<float>(d);
}

// Reads [a, b(, c(, d))] with between `minN` and `maxN` numbers.
int readNumbers(const json& v, const std::string& where, std::size_t minN, std::size_t maxN,
                const std::string& expected, float* out) {
    // `out` needs room for `maxN` floats. When fewer numbers are given the rest of it stays
    // untouched, which the colour case relies on.
    if (!v.is_array() || v.size() < minN || v.size() > maxN) wrong(where, expected, v);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) wrong(where, expected, v);
        out[i] = readFloat(v[i], where, expected);
    }
    return static_cast<int>(v.size());
}

void read(const json& v, const FieldView& f, const RefReader& refs, const std::string& where);

void readStruct(const json& v, const FieldView& f, const RefReader& refs, const std::string& where) {
    if (!v.is_object()) wrong(where, "an object of fields", v);
    FieldList fields;
    f.strct->describe(f.ptr, fields);
    for (auto& [key, value] : v.items()) {
        const FieldList::Entry* e = fields.find(key);
        if (!e) throw ValueError(where, "unknown field \"" + key + "\"");
        // writeValue skips state fields too, so a struct it writes does not trip this check.
        if (e->isState) throw ValueError(where, "\"" + key + "\" is a state field; files cannot set it");
        read(value, e->view, refs, where + "." + key);
    }
}

void read(const json& v, const FieldView& f, const RefReader& refs, const std::string& where) {
    switch (f.kind) {
        case FieldKind::Int: *static_cast<int*>(f.ptr) = readInt(v, where, f.isEnum); break;
        case FieldKind::Float: *static_cast<float*>(f.ptr) = readFloat(v, where); break;
        case FieldKind::Bool:
            if (!v.is_boolean()) wrong(where, "true or false", v);
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            break;
        case FieldKind::String:
            if (!v.is_string()) wrong(where, "a string", v);
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            break;
        case FieldKind::Vec2: {
            float n[2];
            readNumbers(v, where, 2, 2, "[x, y]", n);
            *static_cast<Vec2*>(f.ptr) = Vec2(n[0], n[1]);
            break;
        }
        case FieldKind::Vec3: {
            float n[3];
            readNumbers(v, where, 3, 3, "[x, y, z]", n);
            *static_cast<Vec3*>(f.ptr) = Vec3(n[0], n[1], n[2]);
            break;
        }
        case FieldKind::Color: {
            const char* expected = "[r, g, b] or [r, g, b, a] with each from 0 to 1";
            // Alpha starts at 1, so [1, 0, 0] reads the same as [1, 0, 0, 1].
            float n[4] = {0, 0, 0, 1};
            readNumbers(v, where, 3, 4, expected, n);
            for (float c : n)
                if (c < 0 || c > 1) wrong(where, expected, v);
            *static_cast<Color*>(f.ptr) = Color{n[0], n[1], n[2], n[3]};
            break;
        }
        // Written as angles and not as four components. writeValue goes back through eulerAngles,
        // which may give different angles for the same rotation.
        case FieldKind::Quat: {
            float n[3];
            readNumbers(v, where, 3, 3, "Euler angles [x, y, z] in degrees", n);
            *static_cast<Quat*>(f.ptr) = math::euler(n[0], n[1], n[2]);
            break;
        }
        // Null is handled before the reader is asked, so a RefReader called from here does not
        // receive null.
        case FieldKind::Ref:
            if (v.is_null()) static_cast<RefBase*>(f.ptr)->reset();
            else if (refs) refs(v, f, where);
            else throw ValueError(where, "references cannot be set here, only emptied with null");
            break;
        case FieldKind::List: {
            if (!v.is_array()) wrong(where, "a list", v);
            // Resized before any element is viewed, since a resize can leave earlier views
            // dangling.
            f.list->resize(f.ptr, v.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                read(v[i], f.list->element(f.ptr, i), refs, where + "[" + std::to_string(i) + "]");
            break;
        }
        case FieldKind::Struct: readStruct(v, f, refs, where); break;
    }
}

json number(float v) {
    // Through the shortest form, so 0.8f is written 0.8 and not 0.800000011920929.
    return json(std::strtod(formatFloat(v).c_str(), nullptr));
}

}  // namespace

void readValue(const json& value, const FieldView& view, const RefReader& refs) { read(value, view, refs, ""); }

json writeValue(const FieldView& f) {
    switch (f.kind) {
        case FieldKind::Int: return *static_cast<int*>(f.ptr);
        case FieldKind::Float: return number(*static_cast<float*>(f.ptr));
        case FieldKind::Bool: return *static_cast<bool*>(f.ptr);
        case FieldKind::String: return *static_cast<std::string*>(f.ptr);
        case FieldKind::Vec2: {
            Vec2 v = *static_cast<Vec2*>(f.ptr);
            return json::array({number(v.x), number(v.y)});
        }
        case FieldKind::Vec3: {
            Vec3 v = *static_cast<Vec3*>(f.ptr);
            return json::array({number(v.x), number(v.y), number(v.z)});
        }
        case FieldKind::Color: {
            Color c = *static_cast<Color*>(f.ptr);
            return json::array({number(c.r), number(c.g), number(c.b), number(c.a)});
        }
        case FieldKind::Quat: {
            Vec3 e = math::eulerAngles(*static_cast<Quat*>(f.ptr));
            return json::array({number(e.x), number(e.y), number(e.z)});
        }
        case FieldKind::Ref: {
            EngineObject* target = static_cast<RefBase*>(f.ptr)->base();
            if (!target) return nullptr;
            if (auto* obj = dynamic_cast<GameObject*>(target)) {
                // Only a template's root stands for its file. A child inside a template falls
                // through to "@path", as does a root whose file the cache does not know.
                if (obj->isTemplate() && !obj->parent())
                    if (auto* cache = obj->world().findService<TemplateCache>())
                        if (const std::string* file = cache->fileOf(*obj)) return json{{"template", *file}};
                return "@" + obj->path();
            }
            // Anything that is not a GameObject is taken for a Component without a check, so a Ref
            // must not hold a third kind of EngineObject.
            auto* c = static_cast<Component*>(target);
            return "@" + c->gameObject().path() + "#" + c->type().name;
        }
        case FieldKind::List: {
            json out = json::array();
            std::size_t n = f.list->size(f.ptr);
            for (std::size_t i = 0; i < n; ++i) out.push_back(writeValue(f.list->element(f.ptr, i)));
            return out;
        }
        case FieldKind::Struct: {
            FieldList fields;
            f.strct->describe(f.ptr, fields);
            json out = json::object();
            for (auto& e : fields.entries)
                if (!e.isState) out[e.name] = writeValue(e.view);
            return out;
        }
    }
    return nullptr;
}

// In "@Canvas/HUD#Text" the '#' is at index 11, so the path is the 10 characters from index 1 and
// the type is what follows the '#'. "@", "@#Text" and "@Canvas#" are refused: a path is required,
// and a '#' must be followed by a type. On failure `out` may already hold pieces of the text.
bool parseRefPath(const std::string& text, RefPath& out, std::string& problem) {
    auto bad = [&] {
        problem = "expected a reference (\"@path\" or \"@path#Type\"), got " + json(text).dump();
        return false;
    };
    if (text.size() < 2 || text[0] != '@') return bad();
    std::size_t hash = text.find('#');
    out.path = text.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
    out.type = hash == std::string::npos ? "" : text.substr(hash + 1);
    if (out.path.empty() || (hash != std::string::npos && out.type.empty())) return bad();
    return true;
}

// With a type, just the one component getComponent returns is tried. Without one, the object
// itself is tried before its components, so a field that accepts both gets the object. `ref.ref`
// must be set, as it is dereferenced at once.
EngineObject* refTarget(GameObject& obj, const std::string& type, const FieldView& ref, std::string& problem) {
    const RefInfo& info = *ref.ref;
    if (!type.empty()) {
        const TypeInfo* t = Registry::instance().find(type);
        if (!t) {
            problem = "unknown component type \"" + type + "\"";
            return nullptr;
        }
        Component* c = obj.getComponent(*t);
        if (!c) {
            problem = "the object has no " + type + " component";
            return nullptr;
        }
        if (!info.accepts(c)) {
            problem =
                "expected a reference to " + std::string(info.typeName) + ", but " + c->type().name + " is not one";
            return nullptr;
        }
        return c;
    }
    if (info.accepts(&obj)) return &obj;
    for (auto& c : obj.components())
        if (info.accepts(c.get())) return c.get();
    problem = "expected a reference to " + std::string(info.typeName) + ", and the object has no " + info.typeName;
    return nullptr;
}

// The returned reader holds `world` by reference, so the World must outlive it. Objects are looked
// up the moment a value is read and must exist by then; the scene loader queues its references
// instead, because a file may name objects it has yet to create.
RefReader refsInWorld(World& world) {
    return [&world](const json& v, const FieldView& ref, const std::string& where) {
        if (!v.is_string()) wrong(where, "a reference (null, \"@path\" or \"@path#Type\")", v);
        const std::string text = v.get<std::string>();
        RefPath rp;
        std::string problem;
        if (!parseRefPath(text, rp, problem)) throw ValueError(where, problem);
        GameObject* obj = world.findByPath(rp.path);
        if (!obj) throw ValueError(where, json(text).dump() + ": no object at this path");
        EngineObject* target = refTarget(*obj, rp.type, ref, problem);
        if (!target) throw ValueError(where, json(text).dump() + ": " + problem);
        // Reached only with a target that fits, so a failed lookup leaves the old reference in
        // place.
        static_cast<RefBase*>(ref.ptr)->reset(target);
    };
}

}  // namespace ts
