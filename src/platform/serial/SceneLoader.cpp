// Building a World's objects from scene and template files. Pass one creates every object
// and component and sets every plain field, keeping reference values aside; pass two resolves
// them once the whole file exists. A failure removes what the file had built before the
// error leaves here, so nothing half-loaded can wake.
#include "platform/serial/SceneLoader.h"

#include "platform/core/InputFile.h"
#include "platform/serial/FieldValues.h"
#include "platform/serial/SceneFiles.h"

#include <fstream>
#include <set>
#include <sstream>

namespace ts {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Builds a World's objects from JSON files in stages: check() turns a relative path into a full
// path and a canonical key, parseFile gives the document, and a FileBuilder walks it, queuing
// references for resolve(). Templates are built on first use into the World's TemplateCache
// through entryOf, which can happen in the middle of another file. One SceneLoader serves a whole
// load, so its object count and its chain of templates under construction span the nested
// builders. Problems in a file leave as SceneLoadError, with the place described by a Where.
std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// An object and everything under it.
std::size_t treeSize(const GameObject& root) {
    // An explicit stack in place of recursion, so a deep tree does not use up the call stack. The
    // count includes `root` itself: a root with two children gives 3.
    std::size_t n = 0;
    std::vector<const GameObject*> open{&root};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        ++n;
        for (const auto& child : o->children()) open.push_back(child.get());
    }
    return n;
}

// Where in a file a problem is: object path, component, field.
struct Where {
    Where() = default;
    Where(std::string o, std::string c = "", std::string f = "")
        : object(std::move(o)), component(std::move(c)), field(std::move(f)) {}
    std::string object, component, field;
    // Empty parts are left out and commas go only between parts, so a Where with nothing set gives
    // "" and the message then names the file alone.
    std::string text() const {
        std::string out;
        auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
        if (!object.empty()) add("object " + inQuotes(object));
        if (!component.empty()) add("component " + component);
        if (!field.empty()) add("field " + inQuotes(field));
        return out;
    }
};

// "line 3, column 7" of a 1-based byte offset.
std::string lineColumn(const std::string& text, std::size_t byte) {
    std::size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart + 1);
}

// Deeper than any real scene (they stay under 20) and shallow enough that building the
// objects, copying a template's document or describing a value never runs out of stack.
constexpr std::size_t kMaxJsonDepth = 256;
// Template files placed inside each other, outermost first; each level is another file.
constexpr std::size_t kMaxTemplateNesting = 32;

// The parsed document, built without recursion and refusing nesting past kMaxJsonDepth.
// Errors keep their byte position, number overflows included (the DOM parser throws those
// without one).
class DocumentBuilder final : public nlohmann::json_sax<json> {
public:
    json root;
    bool tooDeep = false;
    std::size_t errorByte = 0;
    std::string error;

    // A callback returns true to go on and false to stop the parser; only nesting past the limit
    // and parse errors stop it.
    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // operator[] makes the member at once, and key_ points at it until the value arrives through
    // slot().
    bool key(string_t& k) override {
        // A repeated key keeps its last value, as the DOM parser does.
        key_ = &(*open_.back())[k];
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const json::exception& e) override {
        errorByte = position;
        error = e.what();
        return false;
    }

private:
    // Where the next value goes. Only the innermost open container grows, so pointers to
    // the containers around it stay valid.
    json* slot() {
        if (open_.empty()) return &root;
        json* top = open_.back();
        if (top->is_array()) {
            // A null placeholder goes in first so that there is an element to point at; put() or
            // open() then overwrites it.
            top->push_back(nullptr);
            return &top->back();
        }
        return key_;
    }
    bool put(json v) {
        *slot() = std::move(v);
        return true;
    }
    bool open(json empty) {
        // With 256 containers open the next one is refused, so a depth of exactly 256 is still
        // accepted. firstTooDeep counts the same way.
        if (open_.size() >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        json* s = slot();
        *s = std::move(empty);
        open_.push_back(s);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<json*> open_;
    json* key_ = nullptr;
};

// The byte (1-based) that opens the first list or object past kMaxJsonDepth.
std::size_t firstTooDeep(const std::string& text) {
    // The parser's start callbacks carry no byte position, so the text is scanned a second time to
    // find it.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and the
            // brackets after it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i + 1;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket must not wrap the unsigned depth round.
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

json parseFile(const fs::path& full, const std::string& rel) {
    std::string problem;
    std::optional<std::string> read = readInputFile(full, kSceneFile, problem);
    if (!read) throw SceneLoadError(rel + ": " + problem);
    const std::string& text = *read;
    DocumentBuilder doc;
    // False means either that the builder stopped the parser or that parse_error was called;
    // tooDeep tells the two apart.
    if (json::sax_parse(text, &doc)) return std::move(doc.root);
    if (doc.tooDeep)
        throw SceneLoadError(rel + ": " + lineColumn(text, firstTooDeep(text)) +
                             ": lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // Keep the parser's description, but give the position ourselves, 1-based.
    std::string what = doc.error;
    std::size_t col = what.find("column ");
    std::size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
    std::string detail;
    if (colon != std::string::npos) detail = what.substr(colon + 2);
    else if (std::size_t tag = what.find("] "); what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
        detail = what.substr(tag + 2);
    else detail = what;
    throw SceneLoadError(rel + ": " + lineColumn(text, doc.errorByte) + ": invalid JSON: " + detail);
}

// Builds the objects of one file (a scene, a template, or a template placed inside another
// template) and resolves its references.
class FileBuilder {
public:
    // Keeps a reference to the loader, whose object count and template chain nested builders
    // share.
    FileBuilder(SceneLoader& loader, std::string file, bool asTemplate)
        : loader_(loader), world_(loader.world()), file_(std::move(file)), asTemplate_(asTemplate) {}

    // Scene files: every root in file order, kept as they are made so a failure can remove them.
    std::vector<GameObject*> roots;
    // Template files: the root, once made.
    GameObject* root = nullptr;

    void buildScene(const json& doc) {
        if (!doc.is_object() || !doc.contains("objects"))
            fail({}, "expected a scene, {\"objects\": [...]}, got " + describeJson(doc));
        for (auto& [key, value] : doc.items())
            if (key != "objects") fail({}, "unknown key " + inQuotes(key) + " (a scene is {\"objects\": [...]})");
        const json& objects = doc["objects"];
        if (!objects.is_array()) fail({}, "\"objects\": expected a list of objects, got " + describeJson(objects));
        for (std::size_t i = 0; i < objects.size(); ++i) buildObject(objects[i], nullptr, "", i, true);
        resolve();
    }

    // `parent` is null for a template file's own build, and may be the enclosing object when the
    // template is placed in another one. References are resolved before the caller renames the
    // copy or applies overrides, so they follow the template's own names; references in the
    // overrides go to the placing file's queue.
    GameObject* buildTemplate(const json& doc, GameObject* parent) {
        buildObject(doc, parent, parent ? parent->path() : "", 0, true);
        resolve();
        return root;
    }

private:
    // A reference waiting for resolve(). The view points into a component's storage, so the
    // component must stay alive, and no list around the field may be resized, until then. The
    // value and the place are copies.
    struct Pending {
        FieldView view;
        json value;
        Where where;
    };

    // Always throws, and callers rely on it: they go on without testing a result.
    [[noreturn]] void fail(const Where& w, const std::string& problem) const {
        std::string at = w.text();
        throw SceneLoadError(file_ + ": " + (at.empty() ? "" : at + ": ") + problem);
    }

    // Lets the loader report a problem at this place in this file. `w` is copied but the builder
    // is held by pointer, so the function must not outlive it.
    SceneLoader::Fail failer(const Where& w) const {
        return [this, w](const std::string& problem) { fail(w, problem); };
    }

    static std::string usedBy(const std::string& file, const Where& w) {
        std::string at = w.text();
        return file + (at.empty() ? "" : ", " + at);
    }

    // Optional keys are read only when present, so without this check a misspelt "postion" would
    // be passed over in silence.
    void checkKeys(const json& j, const std::set<std::string>& allowed, const Where& w, const char* what) const {
        for (auto& [key, value] : j.items())
            if (!allowed.count(key)) fail(w, "unknown key " + inQuotes(key) + " in " + what);
    }

    // The key must be present, or j.at throws an exception that is not caught here. The type of
    // `value` picks how the JSON is read, and its first content is replaced on success. No
    // RefReader is passed, so references cannot be read this way.
    template <class T> T readKey(const json& j, const char* key, T value, const Where& w) const {
        try {
            readValue(j.at(key), viewOf(value));
        } catch (const ValueError& e) {
            fail(w, "key " + inQuotes(key) + ": " + e.problem());
        }
        return value;
    }

    // Name, tag, active flag and transform, as far as the file gives them.
    void applyCommon(GameObject& o, const json& j, const Where& w) const {
        // Keys the file leaves out change nothing, so a template instance keeps what its template
        // set.
        if (j.contains("tag")) o.tag = readKey(j, "tag", std::string(), w);
        if (j.contains("position")) o.transform().setLocalPosition(readKey(j, "position", Vec3(0), w));
        if (j.contains("rotation")) o.transform().setLocalEulerAngles(readKey(j, "rotation", Vec3(0), w));
        if (j.contains("scale")) o.transform().setLocalScale(readKey(j, "scale", Vec3(1), w));
        if (j.contains("active")) o.setActive(readKey(j, "active", true, w));
    }

    // `top`: the file's own root (a scene root, or the template's root wherever it is placed).
    GameObject* buildObject(const json& j, GameObject* parent, const std::string& parentPath, std::size_t index,
                            bool top) {
        // Until the name is known the object goes by its index: the third child of "Canvas" is
        // "Canvas/[2]".
        std::string at = (parentPath.empty() ? "" : parentPath + "/") + "[" + std::to_string(index) + "]";
        if (!j.is_object()) fail({at}, "expected an object, got " + describeJson(j));
        // Tested before "name" is required, because an instance may leave it out and keep its
        // template's name.
        if (j.contains("template")) return buildInstance(j, parent, parentPath, at, top);
        if (!j.contains("name")) fail({at}, "missing \"name\"");
        std::string name = readKey(j, "name", std::string(), {at});
        Where w{(parentPath.empty() ? "" : parentPath + "/") + name};
        checkKeys(j, {"name", "tag", "active", "position", "rotation", "scale", "components", "children"}, w,
                  "an object");

        // Counted before the object is made, so the limit stops the load before it is passed.
        loader_.countObjects(1, failer(w));
        GameObject* o = asTemplate_ ? world_.createTemplateObject(name, parent) : world_.createObject(name, parent);
        // Recorded right after creation: the steps below can throw, and SceneLoader's clean-up
        // finds the objects through `roots` and `root`.
        noteMade(o, top);
        applyCommon(*o, j, w);
        if (j.contains("components")) {
            const json& comps = j["components"];
            if (!comps.is_array())
                fail(w, "key \"components\": expected a list of components, got " + describeJson(comps));
            for (std::size_t i = 0; i < comps.size(); ++i) buildComponent(comps[i], *o, w, i);
        }
        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) fail(w, "key \"children\": expected a list of objects, got " + describeJson(kids));
            for (std::size_t i = 0; i < kids.size(); ++i) buildObject(kids[i], o, w.object, i, false);
        }
        return o;
    }

    void noteMade(GameObject* o, bool top) {
        if (!top) return;
        if (asTemplate_) root = o;
        else roots.push_back(o);
    }

    void buildComponent(const json& j, GameObject& o, const Where& objWhere, std::size_t index) {
        Where w = objWhere;
        w.component = "[" + std::to_string(index) + "]";
        if (!j.is_object()) fail(w, "expected a component, {\"type\": ...}, got " + describeJson(j));
        if (!j.contains("type") || !j["type"].is_string()) fail(w, "missing \"type\" (the component's type name)");
        std::string typeName = j["type"].get<std::string>();
        w.component = typeName;
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) fail(objWhere, "unknown component type " + inQuotes(typeName));
        // The registry also holds types that cannot be made. They still work in an override or
        // after a '#', where a component is looked up and not created.
        if (!type->create) fail(w, "this component type cannot be created (it is abstract)");
        Component* c = o.addComponent(*type);
        setFields(*c, j, w, true);
    }

    // The fields of `j` on component `c`; "enabled" is the component's own flag.
    void setFields(Component& c, const json& j, const Where& w, bool skipType) {
        FieldList fields;
        c.describe(fields);
        for (auto& [key, value] : j.items()) {
            // In a component "type" has already chosen what to create. In an override the type is
            // part of the key, so a "type" inside it is looked up like any other field.
            if (skipType && key == "type") continue;
            Where fw = w;
            fw.field = key;
            // Handled ahead of the field lookup, so a described field of this name could not be
            // set from a file.
            if (key == "enabled") {
                if (!value.is_boolean()) fail(fw, "expected true or false, got " + describeJson(value));
                c.setEnabled(value.get<bool>());
                continue;
            }
            const FieldList::Entry* e = fields.find(key);
            if (!e) fail(w, "unknown field " + inQuotes(key));
            if (e->isState) fail(w, inQuotes(key) + " is a state field; files cannot set it");
            const std::string& name = key;  // clang 14 lambdas cannot capture a structured binding
            try {
                // Called for each reference that is not null; it queues the view and leaves the
                // field as it is. With key "Steps" and sub "[1].Target" the recorded place is
                // "Steps[1].Target".
                readValue(value, e->view, [&](const json& v, const FieldView& ref, const std::string& sub) {
                    Where rw = w;
                    rw.field = name + sub;
                    pending_.push_back({ref, v, rw});
                });
            } catch (const ValueError& err) {
                fw.field = key + err.where();
                fail(fw, err.problem());
            }
        }
        // Checked once all keys are in, so the outcome does not depend on their order. Queued
        // references are not set yet, so checkFields cannot judge their new targets.
        if (std::optional<FieldProblem> bad = c.checkFields()) {
            Where fw = w;
            fw.field = bad->field;
            fail(fw, bad->problem);
        }
    }

    GameObject* buildInstance(const json& j, GameObject* parent, const std::string& parentPath, const std::string& at,
                              bool top) {
        // An empty "name" counts as none given.
        std::string name = j.contains("name") ? readKey(j, "name", std::string(), {at}) : std::string();
        Where w{at};
        if (!name.empty()) w.object = (parentPath.empty() ? "" : parentPath + "/") + name;
        checkKeys(j, {"template", "name", "tag", "active", "position", "rotation", "scale", "overrides"}, w,
                  "a template instance");
        std::string rel = readKey(j, "template", std::string(), w);
        // The first use of a template builds it here, in the middle of this file. The failer
        // reports a bad path at this instance, while the usedBy text is added to errors from
        // inside the template.
        const TemplateCache::Entry& entry = loader_.entryOf(rel, failer(w), usedBy(file_, w));

        GameObject* o;
        if (asTemplate_) {
            // Inside a template the copy must be template objects too: build it afresh from the
            // template's document, its references relative to this copy's root.
            FileBuilder inner(loader_, entry.file, true);
            // The inner builder has its own root and queue, so "@." in the template means this
            // copy. The entry exists only because this document was built before, so the templates
            // it places are cached as well.
            o = inner.buildTemplate(entry.doc, parent);
        } else {
            // The template's own build was counted object by object, and each copy is counted
            // again: a new template of 10 plain objects placed three times in a scene adds 10 + 3
            // * 10 = 40.
            loader_.countObjects(treeSize(*entry.root), failer(w));
            o = world_.instantiate(*entry.root);
            if (parent) o->setParent(parent, false);
        }
        noteMade(o, top);
        if (!name.empty()) o->name = name;
        // The name may have come from the template, so the path for messages is made again from
        // the object.
        w.object = (parentPath.empty() ? "" : parentPath + "/") + o->name;
        applyCommon(*o, j, w);
        if (j.contains("overrides")) applyOverrides(*o, j["overrides"], w, entry.file);
        return o;
    }

    void applyOverrides(GameObject& inst, const json& overrides, const Where& w, const std::string& templateFile) {
        if (!overrides.is_object())
            fail(w, "key \"overrides\": expected an object of {\"Type\" or \"Path#Type\": {fields}}, got " +
                        describeJson(overrides));
        std::set<Component*> done;
        for (auto& [key, fields] : overrides.items()) {
            // "Text" means a component on the instance's root, "Panel/Label#Text" one on a
            // descendant, and ".#Text" the root again.
            std::size_t hash = key.find('#');
            std::string path = hash == std::string::npos ? "" : key.substr(0, hash);
            std::string typeName = hash == std::string::npos ? key : key.substr(hash + 1);
            GameObject* target = &inst;
            if (!path.empty() && path != ".") {
                std::stringstream ss(path);
                std::string part;
                while (target && std::getline(ss, part, '/')) target = target->findChild(part);
                if (!target)
                    fail(w, "override " + inQuotes(key) + ": " + templateFile + " has no object " + inQuotes(path));
            }
            Where cw{target == &inst ? w.object : w.object + "/" + path, typeName};
            const TypeInfo* type = Registry::instance().find(typeName);
            if (!type) fail(w, "override " + inQuotes(key) + ": unknown component type " + inQuotes(typeName));
            Component* c = target->getComponent(*type);
            if (!c) fail(w, "override " + inQuotes(key) + ": the object has no " + typeName + " component");
            // Two keys can reach one component, as "Text" and ".#Text" do. A second pass could
            // resize a list whose element views are still queued in pending_, leaving them
            // dangling.
            if (!done.insert(c).second) fail(w, "override " + inQuotes(key) + " names a component already overridden");
            if (!fields.is_object()) fail(cw, "expected an object of fields, got " + describeJson(fields));
            setFields(*c, fields, cw, false);
        }
    }

    // Scene files name objects from a scene root; templates from their own root ("." itself).
    GameObject* findPath(const std::string& path) const {
        std::stringstream ss(path);
        std::string part;
        GameObject* cur = nullptr;
        if (asTemplate_) {
            // The root's own name is not part of the path: "A/B" and "./A/B" both start at its
            // children. For "." `rest` is empty, the loop finds no part and the root itself is
            // returned.
            cur = root;
            std::string rest = path == "." ? "" : (path.rfind("./", 0) == 0 ? path.substr(2) : path);
            ss.str(rest);
            while (cur && std::getline(ss, part, '/')) cur = cur->findChild(part);
            return cur;
        }
        bool first = true;
        while (std::getline(ss, part, '/')) {
            if (first) {
                first = false;
                // Just this file's roots are searched, not the rest of the World, and the first of
                // several with the same name wins.
                for (GameObject* r : roots)
                    if (r->name == part) {
                        cur = r;
                        break;
                    }
            } else {
                cur = cur->findChild(part);
            }
            // Stops at the first missing part, because the next round calls findChild on `cur`.
            if (!cur) return nullptr;
        }
        return cur;
    }

    // Null does not get here, as readValue empties the field itself. A string names an object of
    // this file, and {"template": ...} the root of a template, which is loaded if need be;
    // refTarget then picks what the field accepts.
    EngineObject* resolveOne(const Pending& p) {
        const json& v = p.value;
        std::string problem;
        if (v.is_string()) {
            const std::string text = v.get<std::string>();
            RefPath rp;
            if (!parseRefPath(text, rp, problem)) fail(p.where, problem);
            // Without this test "." would be taken for the name of a scene root, and the message
            // would speak of a missing object.
            if (!asTemplate_ && (rp.path == "." || rp.path.rfind("./", 0) == 0))
                fail(p.where,
                     inQuotes(text) + ": \"@.\" names a template's root; a scene names objects from its roots");
            GameObject* obj = findPath(rp.path);
            if (!obj) fail(p.where, inQuotes(text) + ": no object at this path");
            EngineObject* t = refTarget(*obj, rp.type, p.view, problem);
            if (!t) fail(p.where, inQuotes(text) + ": " + problem);
            return t;
        }
        if (v.is_object() && v.size() == 1 && v.contains("template") && v["template"].is_string()) {
            std::string rel = v["template"].get<std::string>();
            GameObject* tpl = loader_.templateFor(rel, failer(p.where), usedBy(file_, p.where));
            EngineObject* t = refTarget(*tpl, "", p.view, problem);
            if (!t) fail(p.where, "template " + inQuotes(rel) + ": " + problem);
            return t;
        }
        fail(p.where, "expected a reference (null, \"@path\", \"@path#Type\" or {\"template\": \"file\"}), got " +
                          describeJson(v));
    }

    void resolve() {
        // Resolving can load another template, but that runs in a FileBuilder with a queue of its
        // own, so pending_ does not grow during the loop.
        for (const Pending& p : pending_) static_cast<RefBase*>(p.view.ptr)->reset(resolveOne(p));
        pending_.clear();
    }

    SceneLoader& loader_;
    World& world_;
    std::string file_;
    bool asTemplate_;
    std::vector<Pending> pending_;
};

}  // namespace

// The total belongs to one SceneLoader, and SceneFiles makes a new one for each load, so it spans
// the file and the templates built or copied for it. `fail` has to throw, as nothing here stops
// the caller otherwise.
void SceneLoader::countObjects(std::size_t n, const Fail& fail) {
    objectsMade_ += n;
    if (objectsMade_ > kMostObjects)
        fail("the load would make more than " + std::to_string(kMostObjects) +
             " objects (templates placed inside each other multiply); the game's own scenes make far fewer");
}

// The cache is a service of the World, so a template built by one loader is found by the next one
// for the same World.
SceneLoader::SceneLoader(World& world, fs::path assetsRoot)
    : world_(world), root_(std::move(assetsRoot)), cache_(world.service<TemplateCache>()) {}

// Returns "" when the file can be used, with `full` and `key` filled in, and otherwise the
// problem. Tests on the text of the path come before those that touch the disk.
std::string SceneLoader::check(const std::string& rel, Resolved& out) const {
    if (rel.empty()) return "the path is empty";
    fs::path p(rel);
    // Joining root_ with an absolute path would drop root_ altogether. The other two tests catch
    // Windows forms such as "C:x", which is_absolute does not report.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return "the path leaves the assets folder (it is absolute)";
    fs::path normal = p.lexically_normal();
    // Normalising leaves a ".." in front only when the path climbs out: "a/../../b.json" becomes
    // "../b.json", while "a/../b.json" is just "b.json".
    if (!normal.empty() && *normal.begin() == "..") return "the path leaves the assets folder";
    out.full = root_ / normal;
    std::error_code ec;
    // status follows symbolic links, so the tests below look at what a link points to.
    fs::file_status st = fs::status(out.full, ec);
    if (!fs::exists(st)) return "file not found in the assets folder " + root_.string();
    if (fs::is_directory(st)) return "this is a folder, not a file";
    // Never opened: reading a FIFO would wait for a writer, a device might never end.
    if (fs::is_fifo(st)) return "this is a FIFO (named pipe), not a file";
    if (fs::is_character_file(st) || fs::is_block_file(st)) return "this is a device, not a file";
    if (fs::is_socket(st)) return "this is a socket, not a file";
    if (!fs::is_regular_file(st)) return "this is not a regular file";
    // Past its size it is not read at all (parseFile would refuse it too, after the open).
    if (std::string problem = inputFileProblem(out.full, kSceneFile); !problem.empty()) return problem;
    fs::path realRoot = fs::weakly_canonical(root_, ec);
    fs::path real = fs::canonical(out.full, ec);
    if (ec) return "the path cannot be followed: " + ec.message();
    // Both sides have their links resolved, so a link in the folder whose target lies outside
    // gives a path starting with "..".
    fs::path inside = real.lexically_relative(realRoot);
    if (inside.empty() || *inside.begin() == "..") return "the path leaves the assets folder through a symbolic link";
    // The canonical path identifies the file: "a/../b.json", "b.json" and a symbolic link to it
    // share one cache entry and count as the same file in a cycle.
    out.key = real.string();
    return "";
}

std::vector<GameObject*> SceneLoader::loadScene(const std::string& rel) {
    Resolved r;
    if (std::string problem = check(rel, r); !problem.empty()) throw SceneLoadError(rel + ": " + problem);
    // Parsed before the batch opens, so a malformed document leaves nothing to undo.
    json doc = parseFile(r.full, rel);
    FileBuilder b(*this, rel, false);
    world_.beginBatch();
    try {
        b.buildScene(doc);
    } catch (...) {
        // Roots go newest first, and before endBatch, since closing the batch lets awakes run. The
        // batch has to be closed on this path too. Templates finished during the load stay in the
        // cache.
        for (auto it = b.roots.rbegin(); it != b.roots.rend(); ++it) world_.discard(*it);
        world_.endBatch();
        throw;
    }
    world_.endBatch();
    return b.roots;
}

GameObject* SceneLoader::loadTemplate(const std::string& rel) {
    Resolved r;
    if (std::string problem = check(rel, r); !problem.empty()) throw SceneLoadError(rel + ": " + problem);
    // The lookup needs the canonical key, so check() runs, and can fail, even for a template that
    // is already cached.
    if (const TemplateCache::Entry* e = cache_.find(r.key)) return e->root.get();
    return buildTemplate(rel, r).root.get();
}

GameObject* SceneLoader::templateFor(const std::string& rel, const Fail& fail, const std::string& usedBy) {
    return entryOf(rel, fail, usedBy).root.get();
}

const TemplateCache::Entry& SceneLoader::entryOf(const std::string& rel, const Fail& fail, const std::string& usedBy) {
    Resolved r;
    if (std::string problem = check(rel, r); !problem.empty()) fail("template " + inQuotes(rel) + ": " + problem);
    // Searched before the chain: an entry is added only once its build has succeeded, so a
    // template still under construction is not found here and meets the cycle test.
    if (const TemplateCache::Entry* e = cache_.find(r.key)) return *e;
    // Keys are compared, so another spelling of the same path is recognised, while chain_ supplies
    // the names. If A.json places B.json and B.json places A.json, the message shows "A.json ->
    // B.json -> A.json".
    for (std::size_t i = 0; i < chainKeys_.size(); ++i)
        if (chainKeys_[i] == r.key) {
            std::string cycle;
            for (std::size_t k = i; k < chain_.size(); ++k) cycle += chain_[k] + " -> ";
            fail("template " + inQuotes(rel) + ": templates form a cycle: " + cycle + rel);
        }
    if (chain_.size() >= kMaxTemplateNesting)
        fail("template " + inQuotes(rel) + ": templates placed inside each other more than " +
             std::to_string(kMaxTemplateNesting) + " deep");
    try {
        return buildTemplate(rel, r);
    } catch (const SceneLoadError& e) {
        // Each level of nesting adds its own "used by", innermost first, so the message traces the
        // way back to the file that was asked for.
        throw SceneLoadError(std::string(e.what()) + " (used by " + usedBy + ")");
    }
}

const TemplateCache::Entry& SceneLoader::buildTemplate(const std::string& rel, const Resolved& r) {
    // Parsed before the chain grows, so a throw from parseFile leaves the chain as it was. The
    // document stays in the entry because placing this template inside another one builds from it
    // again.
    TemplateCache::Entry entry{rel, {}, parseFile(r.full, rel)};
    // chain_ and chainKeys_ must grow and shrink together, on failure too: entryOf uses one index
    // for both, and a key left behind would be reported as a cycle.
    chain_.push_back(rel);
    chainKeys_.push_back(r.key);
    FileBuilder b(*this, rel, true);
    try {
        entry.root = b.buildTemplate(entry.doc, nullptr);
    } catch (...) {
        chain_.pop_back();
        chainKeys_.pop_back();
        if (b.root) world_.discard(b.root);
        throw;
    }
    chain_.pop_back();
    chainKeys_.pop_back();
    cache_.add(r.key, std::move(entry));
    // `entry` has been moved from, and it is a local, so the reference returned has to come from
    // the cache.
    return *cache_.find(r.key);
}

}  // namespace ts
