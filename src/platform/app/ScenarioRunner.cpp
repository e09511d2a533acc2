// Scenario files: tokenizer, reference resolution through the field reflection, printing
// and comparing values, and the steps. The format is a contract (docs/scenario-format.md):
// extend it, never change what a step means.
#include "platform/app/ScenarioRunner.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/core/InputFile.h"
#include "platform/core/Printable.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace ts {

namespace {

// A step the runner cannot carry out (exit 2) or an expectation that failed (exit 1).
struct StepError {
    std::string message;
};
struct ExpectFailure {
    std::string message;
};

struct Token {
    std::string text;
    bool quoted = false;
};

std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == '#') break;  // a comment starts where a token would
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') { closed = true; break; }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    if (e == 'n') t.text += '\n';
                    else if (e == '"') t.text += '"';
                    else if (e == '\\') t.text += '\\';
                    else throw StepError{std::string("unknown escape \\") + e};
                } else {
                    t.text += d;
                }
            }
            if (!closed) throw StepError{"unterminated quoted text"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "\"";
}

bool parseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

bool parseInt(const std::string& s, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return end && *end == '\0' && errno != ERANGE;  // never a silently clamped value
}

// Integers and numbers as the game's fields hold them: false when out of their range, so a
// value never wraps round or turns into infinity on the way in.
bool parseInt32(const std::string& s, int& v) {
    long long w;
    if (!parseInt(s, w) || w < INT_MIN || w > INT_MAX) return false;
    v = static_cast<int>(w);
    return true;
}
bool parseFloat(const std::string& s, float& v) {
    double d;
    if (!parseNumber(s, d) || std::fabs(d) > FLT_MAX) return false;
    v = static_cast<float>(d);
    return true;
}

// What an expression evaluates to, with its printed form.
struct Value {
    enum class Kind { Number, Bool, String, Text, Word, Vector } kind = Kind::Word;
    double number = 0;
    bool isInt = false;
    std::string text;  // String/Text content, Word itself
    Vec3 vec{};

    std::string shown() const {
        switch (kind) {
        case Kind::Number:
            if (isInt && std::fabs(number) < 9e15) return std::to_string(static_cast<long long>(number));
            return std::fabs(number) <= FLT_MAX ? formatFloat(static_cast<float>(number)) : std::to_string(number);
        case Kind::Bool: return number != 0 ? "true" : "false";
        case Kind::Text: return quote(text);
        case Kind::Vector: return formatVec3(vec);
        default: return text;
        }
    }
    bool numeric() const { return kind == Kind::Number; }
};

Value word(const std::string& w) { return {Value::Kind::Word, 0, false, w, {}}; }
Value number(double n, bool isInt) { return {Value::Kind::Number, n, isInt, "", {}}; }

// A place reached while walking a reference.
struct Node {
    enum class Kind { Object, Component, Field, Vector, Number } kind;
    GameObject* obj = nullptr;
    Component* comp = nullptr;
    FieldView view{FieldKind::Int, nullptr};
    Vec3 vec{};
    double num = 0;
};

Value valueOfObject(GameObject* o) { return word(o->activeInHierarchy() ? "active" : "inactive"); }

Value valueOfComponent(Component* c) {
    if (auto* t = dynamic_cast<Text*>(c)) return {Value::Kind::Text, 0, false, t->text, {}};
    if (auto* s = dynamic_cast<Slider*>(c)) return number(s->value(), false);
    if (auto* im = dynamic_cast<Image*>(c)) return number(im->fillAmount(), false);
    return word("present");
}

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
    case FieldKind::Bool: return {Value::Kind::Bool, *static_cast<bool*>(v.ptr) ? 1.0 : 0.0, false, "", {}};
    case FieldKind::String: return {Value::Kind::String, 0, false, *static_cast<std::string*>(v.ptr), {}};
    case FieldKind::Vec2: {
        Vec2 p = *static_cast<Vec2*>(v.ptr);
        return word("(" + formatFloat(p.x) + ", " + formatFloat(p.y) + ")");
    }
    case FieldKind::Vec3: return {Value::Kind::Vector, 0, false, "", *static_cast<Vec3*>(v.ptr)};
    case FieldKind::Quat: return {Value::Kind::Vector, 0, false, "", math::eulerAngles(*static_cast<Quat*>(v.ptr))};
    case FieldKind::Color: {
        Color c = *static_cast<Color*>(v.ptr);
        return word("(" + formatFloat(c.r) + ", " + formatFloat(c.g) + ", " + formatFloat(c.b) + ", " + formatFloat(c.a) + ")");
    }
    case FieldKind::Ref: {
        EngineObject* t = static_cast<RefBase*>(v.ptr)->base();
        if (!t) return word("empty");
        if (auto* o = dynamic_cast<GameObject*>(t)) return valueOfObject(o);
        return valueOfComponent(static_cast<Component*>(t));
    }
    case FieldKind::List: return word(shownList(v));
    case FieldKind::Struct: return word("{...}");
    }
    return word("?");
}

FoundField findField(void* owner, bool isComponent, const FieldView* strct, const std::string& name) {
    FieldFinder finder(name);
    if (isComponent) static_cast<Component*>(owner)->describe(finder);
    else strct->strct->describe(strct->ptr, finder);
    return finder.result;
}

// The scenario service runs queued calls at the very start of the next frame.
class ScenarioHooks : public Service {
public:
    explicit ScenarioHooks(World&) {}
    void phase(Phase p) override {
        if (p != Phase::Input || queued.empty()) return;
        auto run = std::move(queued);
        queued.clear();
        for (auto& f : run) f();
    }
    std::vector<std::function<void()>> queued;
};

}  // namespace

struct ScenarioRunner::Impl {
    explicit Impl(HostConfig config) : host(std::move(config)) {
        host.world().service<ScenarioHooks>();  // first, so its calls precede input and ads
        auto source = std::make_unique<ScriptedInput>();
        input = source.get();
        host.world().service<Input>().addSource(std::move(source));
    }

    GameHost host;
    ScriptedInput* input = nullptr;
    std::map<std::string, Token> vars;
    std::size_t logMark = 0;
    int lineNo = 0;
    std::uint64_t frameBudget = 0;  // 0: no limit
    std::uint64_t framesRun = 0;

    World& world() { return host.world(); }

    // ---- references

    Node resolve(const std::string& ref) {
        if (ref.empty()) throw StepError{"empty reference"};
        std::size_t i = 0;
        Node node{Node::Kind::Object};
        if (ref[0] == '@') {
            std::size_t end = ref.find_first_of("#.", 1);
            std::string path = ref.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            GameObject* o = world().findByPath(path);
            if (!o) throw StepError{"unknown reference " + ref + ": no object at " + path};
            node.obj = o;
            i = end == std::string::npos ? ref.size() : end;
        } else {
            std::size_t end = ref.find_first_of(".[", 0);
            std::string typeName = ref.substr(0, end);
            const TypeInfo* type = Registry::instance().find(typeName);
            if (!type) throw StepError{"unknown reference " + ref + ": no component type " + typeName};
            Component* c = world().findObjectOfType(*type);
            if (!c) throw StepError{"unknown reference " + ref + ": no active " + typeName + " in the scene"};
            node = {Node::Kind::Component};
            node.comp = c;
            i = end == std::string::npos ? ref.size() : end;
        }
        while (i < ref.size()) {
            char c = ref[i];
            if (c == '#') {
                std::size_t end = ref.find_first_of(".[#", i + 1);
                std::string typeName = ref.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                GameObject* o = asObject(node, ref);
                const TypeInfo* type = Registry::instance().find(typeName);
                if (!type) throw StepError{"unknown reference " + ref + ": no component type " + typeName};
                Component* comp = o->getComponent(*type);
                if (!comp) throw StepError{"unknown reference " + ref + ": " + o->path() + " has no " + typeName};
                node = {Node::Kind::Component};
                node.comp = comp;
                i = end == std::string::npos ? ref.size() : end;
            } else if (c == '[') {
                std::size_t end = ref.find(']', i);
                if (end == std::string::npos) throw StepError{"unknown reference " + ref + ": missing ]"};
                long long idx;
                if (!parseInt(ref.substr(i + 1, end - i - 1), idx)) throw StepError{"unknown reference " + ref + ": bad index"};
                if (node.kind != Node::Kind::Field || node.view.kind != FieldKind::List)
                    throw StepError{"unknown reference " + ref + ": [" + std::to_string(idx) + "] on something that is not a list"};
                std::size_t n = node.view.list->size(node.view.ptr);
                if (idx < 0 || static_cast<std::size_t>(idx) >= n)
                    throw StepError{"unknown reference " + ref + ": index " + std::to_string(idx) + " outside a list of " + std::to_string(n)};
                node.view = node.view.list->element(node.view.ptr, static_cast<std::size_t>(idx));
                i = end + 1;
            } else if (c == '.') {
                std::size_t end = ref.find_first_of(".[#", i + 1);
                std::string name = ref.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
                i = end == std::string::npos ? ref.size() : end;
                if (name == "child" && i < ref.size() && ref[i] == '[') {
                    std::size_t close = ref.find(']', i);
                    long long idx;
                    if (close == std::string::npos || !parseInt(ref.substr(i + 1, close - i - 1), idx) || idx < 0 ||
                        idx > INT_MAX)
                        throw StepError{"unknown reference " + ref + ": bad child index"};
                    GameObject* o = asObject(node, ref);
                    GameObject* ch = o->childOrNull(static_cast<int>(idx));
                    if (!ch) throw StepError{"unknown reference " + ref + ": " + o->path() + " has no child " + std::to_string(idx)};
                    node = {Node::Kind::Object};
                    node.obj = ch;
                    i = close + 1;
                    continue;
                }
                node = member(node, name, ref);
            } else {
                throw StepError{"unknown reference " + ref};
            }
        }
        return node;
    }

    // Follows a reference field to what it names.
    Node deref(const Node& n, const std::string& ref) {
        if (n.kind != Node::Kind::Field || n.view.kind != FieldKind::Ref) return n;
        EngineObject* t = static_cast<RefBase*>(n.view.ptr)->base();
        if (!t) throw StepError{"unknown reference " + ref + ": the reference is empty"};
        Node out{Node::Kind::Object};
        if (auto* o = dynamic_cast<GameObject*>(t)) out.obj = o;
        else {
            out.kind = Node::Kind::Component;
            out.comp = static_cast<Component*>(t);
        }
        return out;
    }

    GameObject* asObject(const Node& in, const std::string& ref) {
        Node n = deref(in, ref);
        if (n.kind == Node::Kind::Object) return n.obj;
        if (n.kind == Node::Kind::Component) return &n.comp->gameObject();
        throw StepError{"unknown reference " + ref + ": not an object"};
    }

    Node member(const Node& in, const std::string& name, const std::string& ref) {
        if (in.kind == Node::Kind::Vector) {
            Node out{Node::Kind::Number};
            if (name == "x") out.num = in.vec.x;
            else if (name == "y") out.num = in.vec.y;
            else if (name == "z") out.num = in.vec.z;
            else throw StepError{"unknown reference " + ref + ": ." + name + " on a position"};
            return out;
        }
        if (name == "length" && in.kind == Node::Kind::Field && in.view.kind == FieldKind::List) {
            Node out{Node::Kind::Number};
            out.num = static_cast<double>(in.view.list->size(in.view.ptr));
            return out;
        }
        if (in.kind == Node::Kind::Field && in.view.kind == FieldKind::Vec3) {
            Node v{Node::Kind::Vector};
            v.vec = *static_cast<Vec3*>(in.view.ptr);
            return member(v, name, ref);
        }
        if (in.kind == Node::Kind::Field && in.view.kind == FieldKind::Struct) {
            FoundField f = findField(nullptr, false, &in.view, name);
            if (!f.found) throw StepError{"unknown reference " + ref + ": no field " + name};
            Node out{Node::Kind::Field};
            out.view = f.view;
            return out;
        }
        Node n = deref(in, ref);
        if (n.kind == Node::Kind::Component) {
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
        throw StepError{"unknown reference " + ref + ": no field " + name};
    }

    Value valueOf(const Node& n) {
        switch (n.kind) {
        case Node::Kind::Object: return valueOfObject(n.obj);
        case Node::Kind::Component: return valueOfComponent(n.comp);
        case Node::Kind::Field: return valueOfView(n.view);
        case Node::Kind::Vector: return {Value::Kind::Vector, 0, false, "", n.vec};
        case Node::Kind::Number: return number(n.num, std::floor(n.num) == n.num);
        }
        return word("?");
    }

    // ---- expressions: `store KEY`, `count TYPE`, the clock words, or a reference

    std::size_t exprLength(const std::vector<Token>& t, std::size_t at) {
        if (at < t.size() && !t[at].quoted && (t[at].text == "store" || t[at].text == "count")) return 2;
        return 1;
    }

    std::string exprText(const std::vector<Token>& t, std::size_t at, std::size_t n) {
        std::string s;
        for (std::size_t i = at; i < at + n && i < t.size(); ++i) s += (i > at ? " " : "") + t[i].text;
        return s;
    }

    Value evaluate(const std::vector<Token>& t, std::size_t at) {
        if (at >= t.size()) throw StepError{"an expression is missing"};
        const std::string& head = t[at].text;
        if (head == "store") {
            if (at + 1 >= t.size()) throw StepError{"store needs a key"};
            const std::string& key = t[at + 1].text;
            if (!world().store().has(key)) return word("absent");
            return number(world().store().getInt(key), true);
        }
        if (head == "count") {
            if (at + 1 >= t.size()) throw StepError{"count needs a component type"};
            const TypeInfo* type = Registry::instance().find(t[at + 1].text);
            if (!type) throw StepError{"unknown component type " + t[at + 1].text};
            return number(static_cast<double>(world().countOfType(*type)), true);
        }
        if (head == "timescale") return number(world().time().timeScale, false);
        if (head == "time") return number(world().time().time, false);
        if (head == "frame") return number(static_cast<double>(world().time().frameCount), true);
        if (head == "scene") return {Value::Kind::String, 0, false, world().sceneName(), {}};
        return valueOf(resolve(head));
    }

    Token substitute(const Token& t) {
        if (!t.quoted && t.text.size() > 1 && t.text[0] == '$') {
            auto it = vars.find(t.text.substr(1));
            if (it == vars.end()) throw StepError{"unknown name " + t.text};
            return it->second;
        }
        return t;
    }

    static void checkComparison(const std::string& op) {
        static const std::vector<std::string> ops{"==", "!=", "<", "<=", ">", ">="};
        if (std::find(ops.begin(), ops.end(), op) == ops.end()) throw StepError{"unknown comparison " + op};
    }

    static bool compareNumbers(double a, const std::string& op, double want) {
        if (op == "==") return std::fabs(a - want) <= 1e-4;
        if (op == "!=") return std::fabs(a - want) > 1e-4;
        if (op == "<") return a < want;
        if (op == "<=") return a <= want;
        if (op == ">") return a > want;
        return a >= want;
    }

    bool compare(const Value& actual, const std::string& op, const Token& expectedIn) {
        Token expected = substitute(expectedIn);
        checkComparison(op);
        bool ordering = op != "==" && op != "!=";
        double want;
        if (!expected.quoted && actual.numeric() && parseNumber(expected.text, want))
            return compareNumbers(actual.number, op, want);
        if (ordering) throw StepError{op + " compares numbers only"};
        std::string have;
        if (expected.quoted) have = (actual.kind == Value::Kind::Text || actual.kind == Value::Kind::String) ? actual.text : actual.shown();
        else have = actual.shown();
        bool equal = have == expected.text;
        return op == "==" ? equal : !equal;
    }

    // ---- arithmetic: a first number, then OPERATOR OPERAND pairs, * and / before + and -

    static bool isOperator(const Token& t) {
        return !t.quoted && (t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/");
    }

    // An operand: a number, or a $NAME that holds one.
    double operand(const Token& in) {
        Token t = substitute(in);
        double v;
        if (t.quoted || !parseNumber(t.text, v))
            throw StepError{"arithmetic takes numbers, not " + (t.quoted ? quote(t.text) : t.text)};
        return v;
    }

    // first, then the pairs t[at], t[at + 1], ... up to the end of the line.
    Value arithmetic(double first, const std::vector<Token>& t, std::size_t at) {
        if ((t.size() - at) % 2 != 0) throw StepError{"arithmetic: an operator needs a number after it"};
        double sum = 0, product = first;
        for (std::size_t i = at; i < t.size(); i += 2) {
            if (!isOperator(t[i])) throw StepError{"arithmetic: expected + - * or /, not " + t[i].text};
            char op = t[i].text[0];
            double v = operand(t[i + 1]);
            if (op == '*') product *= v;
            else if (op == '/') {
                if (v == 0) throw StepError{"arithmetic: division by zero"};
                product /= v;
            } else {
                sum += product;
                product = op == '-' ? -v : v;
            }
        }
        double r = sum + product;
        if (!std::isfinite(r)) throw StepError{"arithmetic: the result is too large"};
        return number(r, std::floor(r) == r && std::fabs(r) < 9e15);
    }

    // ---- running frames

    // Every frame the scenario runs goes through here, so the budget covers them all.
    void frame() {
        if (frameBudget && framesRun >= frameBudget) throw StepError{budgetSpent()};
        ++framesRun;
        world().frame();
    }

    std::string budgetSpent() const { return "the frame budget of " + std::to_string(frameBudget) + " frames is spent"; }

    // Frames left to run: the budget's rest, or as many as a count can hold.
    double framesLeft() const {
        return frameBudget ? static_cast<double>(frameBudget - std::min(framesRun, frameBudget)) : 9e18;
    }

    // `shown`: the count as the file wrote it, for the message.
    void frames(double n, const std::string& shown = "") {
        if (n > framesLeft()) {
            std::string count = shown.empty() ? formatCount(n) : shown;
            if (frameBudget)
                throw StepError{count + " frames would run past the frame budget of " + std::to_string(frameBudget) + " frames"};
            throw StepError{count + " frames are more than a scenario can run"};
        }
        for (long long i = 0, count = static_cast<long long>(n); i < count; ++i) frame();
    }

    static std::string formatCount(double n) {
        if (n < 9e18) return std::to_string(static_cast<long long>(n));
        std::ostringstream s;
        s << n;
        return s.str();
    }

    double framesFor(double seconds) {
        double dt = world().time().fixedStep;
        return std::max(0.0, std::ceil(seconds / dt - 1e-9));
    }

    void atStartOfNextFrame(std::function<void()> f) {
        world().service<ScenarioHooks>().queued.push_back(std::move(f));
        frame();
    }

    // ---- steps

    // One step of the format: its name, how it is written (the "usage: ..." of a line that
    // does not fit it) and what carries it out. The table is steps() below.
    struct Line;
    struct StepKind {
        const char* name;
        const char* usage;
        void (Impl::*run)(const Line&);
    };
    static const std::vector<StepKind>& steps();

    // A line being run: its tokens, where prints go, and its step.
    struct Line {
        const std::vector<Token>& t;
        std::ostream& out;
        const StepKind& kind;
        [[noreturn]] void misuse() const { throw StepError{std::string("usage: ") + kind.usage}; }
        // Exactly n tokens, or the step's usage is the error.
        void need(std::size_t n) const {
            if (t.size() != n) misuse();
        }
    };

    void step(const std::vector<Token>& t, std::ostream& out) {
        for (const StepKind& k : steps())
            if (t[0].text == k.name) return (this->*k.run)(Line{t, out, k});
        throw StepError{"unknown step '" + t[0].text + "'"};
    }

    void dtStep(const Line& l) {
        l.need(2);
        // Also refused: a step that is zero or infinite once held as a float (zero would
        // switch the world to the wall clock).
        float v;
        if (!parseFloat(l.t[1].text, v) || !(v > 0)) throw StepError{"dt needs a positive number of seconds"};
        world().time().fixedStep = v;
    }

    void seedStep(const Line& l) {
        l.need(2);
        long long v;
        if (!parseInt(l.t[1].text, v)) throw StepError{"seed needs an integer"};
        world().random().setSeed(static_cast<std::uint64_t>(v));
    }

    void storeStep(const Line& l) {
        const auto& t = l.t;
        if (t.size() == 2 && t[1].text == "clear") {
            world().store().clear();
        } else if (t.size() == 4 && t[1].text == "set") {
            long long v;
            if (!parseInt(substitute(t[3]).text, v) || v < INT32_MIN || v > INT32_MAX)
                throw StepError{"store set needs a 32-bit integer"};
            world().store().setInt(t[2].text, static_cast<int>(v));
        } else {
            l.misuse();
        }
    }

    void loadStep(const Line& l) {
        l.need(2);
        const std::string& scene = l.t[1].text;
        long long idx;
        try {
            if (parseInt(scene, idx)) {
                if (idx < 0 || idx > INT_MAX) throw StepError{"scene index " + scene + " is not in the build list"};
                world().loadScene(static_cast<int>(idx));
            } else {
                world().loadScene(scene);
            }
        } catch (const EngineError& e) {
            throw StepError{e.what()};
        }
        std::uint64_t before = world().loadsCompleted();
        for (int guard = 0; world().loadsCompleted() == before; ++guard) {
            if (guard > 1000) throw StepError{"the scene load never took effect"};
            frame();
        }
        frame();
    }

    void framesStep(const Line& l) {
        l.need(2);
        long long n;
        if (!parseInt(l.t[1].text, n) || n < 0) throw StepError{"frames needs a whole number"};
        frames(static_cast<double>(n), l.t[1].text);
    }

    void secondsStep(const Line& l) {
        l.need(2);
        double v;
        if (!parseNumber(l.t[1].text, v) || v < 0) throw StepError{"seconds needs a number"};
        frames(framesFor(v));
    }

    void pressStep(const Line& l) {
        l.need(2);
        const std::string& ref = l.t[1].text;
        GameObject* o = asObject(resolve(ref), ref);
        auto* button = o->getComponent<Button>();
        if (!button) throw StepError{"press " + ref + ": " + o->path() + " has no button"};
        if (!o->activeInHierarchy()) throw StepError{"press " + ref + ": the button is not active in the scene"};
        if (!world().service<UiService>().click(*button)) throw StepError{"press " + ref + ": the button cannot be clicked"};
        frame();
    }

    void setStep(const Line& l) {
        const auto& t = l.t;
        if (t.size() >= 2 && t[1].text.ends_with(".position")) {
            if (t.size() != 5) throw StepError{"usage: set REF.position X Y Z"};
            placeStep(t);
        } else {
            l.need(3);
            setField(t[1].text, substitute(t[2]));
        }
    }

    void axisStep(const Line& l) {
        l.need(3);
        float v;
        if (!parseFloat(substitute(l.t[2]).text, v)) throw StepError{"axis needs a number"};
        input->setAxis(l.t[1].text, v);
    }

    void holdStep(const Line& l) {
        l.need(2);
        input->holdButton(l.t[1].text);
    }

    void releaseStep(const Line& l) {
        l.need(2);
        input->releaseButton(l.t[1].text);
    }

    // The names a tap presses as keys; any other name is a virtual button.
    static std::optional<Key> tappedKey(const std::string& name) {
        if (name == "Q") return Key::Q;
        if (name == "Escape") return Key::Escape;
        return std::nullopt;
    }

    void tapStep(const Line& l) {
        l.need(2);
        const std::string& name = l.t[1].text;
        std::optional<Key> key = tappedKey(name);
        if (key) input->keyDown(*key);
        else input->holdButton(name);
        frame();
        if (key) input->keyUp(*key);
        else input->releaseButton(name);
        frame();
    }

    void adsStep(const Line& l) {
        l.need(3);
        std::string err = world().service<AdSdk>().script(l.t[1].text, l.t[2].text);
        if (!err.empty()) throw StepError{"ads " + l.t[1].text + " " + l.t[2].text + ": " + err};
    }

    void printStep(const Line& l) {
        if (l.t.size() < 2) l.misuse();
        std::size_t n = exprLength(l.t, 1);
        std::string shown = evaluate(l.t, 1).shown();  // first, so a failure leaves no half line
        l.out << exprText(l.t, 1, n) << " = " << shown << "\n";
    }

    void logStep(const Line& l) {
        l.need(1);
        for (const auto& line : world().log().since(logMark)) l.out << "log: " << line << "\n";
        logMark = world().log().size();
    }

    // expect-log, expect-log-start, expect-no-log, expect-no-log-start: by the step's name.
    void logCheckStep(const Line& l) {
        l.need(2);
        const std::string s = l.kind.name;
        bool prefix = s.ends_with("-start");
        bool negate = s.rfind("expect-no-log", 0) == 0;
        const std::string& text = l.t[1].text;
        bool seen = false;
        for (const auto& line : world().log().since(logMark))
            if (prefix ? line.rfind(text, 0) == 0 : line == text) {
                seen = true;
                break;
            }
        if (seen == negate)
            throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + s + " " + quote(text) +
                                (negate ? " was written" : " was not written")};
    }

    // let NAME EXPR, or let NAME FIRST OPERATOR OPERAND ..., where FIRST is a number, a $NAME
    // or an expression with a number for its value.
    void letStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 3) l.misuse();
        const Token& head = t[2];
        bool literal = head.quoted || (head.text.size() > 1 && head.text[0] == '$');
        double first;
        if (!literal && parseNumber(head.text, first)) literal = true;
        std::size_t n = literal ? 1 : exprLength(t, 2);
        if (t.size() < 2 + n) l.misuse();
        if (t.size() == 2 + n) {
            if (literal) vars[t[1].text] = substitute(head);
            else {
                Value v = evaluate(t, 2);
                vars[t[1].text] = v.kind == Value::Kind::Text ? Token{v.text, true} : Token{v.shown(), false};
            }
            return;
        }
        if (literal) first = operand(head);
        else {
            Value v = evaluate(t, 2);
            if (!v.numeric()) throw StepError{"arithmetic takes numbers, not " + v.shown()};
            first = v.number;
        }
        vars[t[1].text] = Token{arithmetic(first, t, 2 + n).shown(), false};
    }

    // set REF.position X Y Z: the object (or the component's object) is put at that world
    // position, as game code would put it.
    void placeStep(const std::vector<Token>& t) {
        const std::string& target = t[1].text;
        std::string ref = target.substr(0, target.size() - std::string(".position").size());
        GameObject* o = asObject(resolve(ref), ref);
        Vec3 p;
        for (int i = 0; i < 3; ++i) {
            Token c = substitute(t[2 + static_cast<std::size_t>(i)]);
            if (c.quoted || !parseFloat(c.text, p[i])) throw StepError{"set " + target + ": X Y Z must be numbers in the float range"};
        }
        o->transform().setPosition(p);
    }

    void expectStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 4) l.misuse();
        std::size_t n = exprLength(t, 1);
        if (t.size() < 1 + n + 2) l.misuse();
        Value actual = evaluate(t, 1);
        const std::string& op = t[1 + n].text;
        if (t.size() > 1 + n + 2) {
            // The value is arithmetic: a number to compare with.
            checkComparison(op);
            Value want = arithmetic(operand(t[2 + n]), t, 3 + n);
            bool held;
            if (actual.numeric()) held = compareNumbers(actual.number, op, want.number);
            else if (op == "==" || op == "!=") held = (actual.shown() == want.shown()) == (op == "==");
            else throw StepError{op + " compares numbers only"};
            if (!held)
                throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprText(t, 1, n) + " = " + actual.shown() +
                                    ", expected " + op + " " + want.shown()};
            return;
        }
        if (!compare(actual, op, t[2 + n])) {
            Token expected = substitute(t[2 + n]);
            throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprText(t, 1, n) + " = " + actual.shown() +
                                ", expected " + op + " " + (expected.quoted ? quote(expected.text) : expected.text)};
        }
    }

    void untilStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() < 4) l.misuse();
        std::size_t n = exprLength(t, 1);
        std::size_t rest = 1 + n;
        if (t.size() != rest + 2 && t.size() != rest + 4) l.misuse();
        double maxSeconds = 60;
        if (t.size() == rest + 4) {
            if (t[rest + 2].text != "max" || !parseNumber(t[rest + 3].text, maxSeconds) || maxSeconds < 0 ||
                maxSeconds > FLT_MAX)
                l.misuse();
        }
        const std::string& op = t[rest].text;
        double waited = 0;
        std::string last;
        for (;;) {
            try {
                Value v = evaluate(t, 1);
                if (compare(v, op, t[rest + 1])) return;
                last = v.shown();
            } catch (const StepError& e) {
                if (e.message.rfind("unknown reference", 0) != 0) throw;
                last = e.message;  // the object may appear in a later frame
            }
            if (waited >= maxSeconds - 1e-9) break;
            frame();
            waited += world().time().deviceDeltaTime;  // the runner's clock: it runs on under an advert
        }
        throw ExpectFailure{"FAIL line " + std::to_string(lineNo) + ": " + exprText(t, 1, n) + " = " + last + ", expected " + op +
                            " " + t[rest + 1].text + " within " + formatFloat(static_cast<float>(maxSeconds)) + " seconds"};
    }

    void callStep(const Line& l) {
        const std::vector<Token>& t = l.t;
        if (t.size() != 2 && t.size() != 3) l.misuse();
        const std::string& target = t[1].text;
        std::size_t dot = target.rfind('.');
        if (dot == std::string::npos) l.misuse();
        std::string ref = target.substr(0, dot), opName = target.substr(dot + 1);
        Node n = deref(resolve(ref), ref);
        if (n.kind != Node::Kind::Component) throw StepError{"call " + target + ": " + ref + " is not a component"};
        Component* c = n.comp;
        const Operation* op = c->type().findOp(opName);
        if (!op) throw StepError{"call " + target + ": " + c->type().name + " has no operation " + opName};
        std::any arg;
        if (t.size() == 3) {
            if (!op->takesArgument()) throw StepError{"call " + target + ": the operation takes no argument"};
            Token a = substitute(t[2]);
            long long wide;
            int iv;
            float fv;
            if (a.quoted) arg = a.text;
            else if (a.text == "true" || a.text == "false") arg = a.text == "true";
            else if (parseInt32(a.text, iv)) arg = iv;
            else if (parseInt(a.text, wide)) throw StepError{"call " + target + ": " + a.text + " is outside the 32-bit range of an int"};
            else if (parseFloat(a.text, fv)) arg = fv;
            else throw StepError{"call " + target + ": the argument must be an int, a float, true/false or a quoted string"};
        }
        Ref<Component> keep(c);
        std::string name = opName;
        atStartOfNextFrame([this, keep, name, arg] {
            if (Component* comp = keep.get()) world().callOperation(*comp, name, arg);
        });
    }

    void setField(const std::string& ref, const Token& value) {
        Node n = resolve(ref);
        if (n.kind != Node::Kind::Field) throw StepError{"set " + ref + ": not a field"};
        const FieldView& v = n.view;
        int iv;
        float fv;
        switch (v.kind) {
        case FieldKind::Int:
            if (value.quoted || !parseInt32(value.text, iv)) throw StepError{"set " + ref + ": expected a 32-bit int"};
            *static_cast<int*>(v.ptr) = iv;
            break;
        case FieldKind::Float:
            if (value.quoted || !parseFloat(value.text, fv)) throw StepError{"set " + ref + ": expected a number in the float range"};
            *static_cast<float*>(v.ptr) = fv;
            break;
        case FieldKind::Bool:
            if (value.quoted || (value.text != "true" && value.text != "false")) throw StepError{"set " + ref + ": expected true or false"};
            *static_cast<bool*>(v.ptr) = value.text == "true";
            break;
        case FieldKind::String: *static_cast<std::string*>(v.ptr) = value.text; break;
        default: throw StepError{"set " + ref + ": only int, float, bool and string fields can be set"};
        }
    }
};

// The steps, as docs/scenario-format.md lists them.
const std::vector<ScenarioRunner::Impl::StepKind>& ScenarioRunner::Impl::steps() {
    static const std::vector<StepKind> table{
        {"dt", "dt SECONDS", &Impl::dtStep},
        {"seed", "seed N", &Impl::seedStep},
        {"store", "store clear | store set KEY INT", &Impl::storeStep},
        {"load", "load SCENE", &Impl::loadStep},
        {"frames", "frames N", &Impl::framesStep},
        {"seconds", "seconds S", &Impl::secondsStep},
        {"until", "until EXPR OP VALUE [max S]", &Impl::untilStep},
        {"press", "press REF", &Impl::pressStep},
        {"call", "call REF.OPERATION [ARG]", &Impl::callStep},
        {"set", "set REF VALUE", &Impl::setStep},
        {"let", "let NAME EXPR", &Impl::letStep},
        {"axis", "axis NAME VALUE", &Impl::axisStep},
        {"hold", "hold NAME", &Impl::holdStep},
        {"release", "release NAME", &Impl::releaseStep},
        {"tap", "tap NAME", &Impl::tapStep},
        {"ads", "ads KEY VALUE", &Impl::adsStep},
        {"print", "print EXPR", &Impl::printStep},
        {"expect", "expect EXPR OP VALUE", &Impl::expectStep},
        {"log", "log", &Impl::logStep},
        // The four log checks share one usage line.
        {"expect-log", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-log-start", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-no-log", "expect-log TEXT", &Impl::logCheckStep},
        {"expect-no-log-start", "expect-log TEXT", &Impl::logCheckStep},
    };
    return table;
}

ScenarioRunner::ScenarioRunner(HostConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
ScenarioRunner::~ScenarioRunner() = default;
GameHost& ScenarioRunner::host() { return impl_->host; }
void ScenarioRunner::setFrameBudget(std::uint64_t frames) { impl_->frameBudget = frames; }

int ScenarioRunner::run(std::istream& in, std::ostream& out, std::ostream& errors) {
    std::string line;
    impl_->lineNo = 0;
    while (std::getline(in, line)) {
        ++impl_->lineNo;
        try {
            std::vector<Token> t = tokenize(line);
            if (t.empty()) continue;
            impl_->step(t, out);
        } catch (const ExpectFailure& f) {
            out << printable(f.message, 1000) << "\n";
            return 1;
        } catch (const StepError& e) {
            errors << "ERROR line " << impl_->lineNo << ": " << printable(e.message, 1000) << "\n";
            return 2;
        } catch (const std::exception& e) {
            // A scene that cannot be loaded, for example: the step cannot be carried out.
            errors << "ERROR line " << impl_->lineNo << ": " << printable(e.what(), 1000) << "\n";
            return 2;
        }
    }
    return 0;
}

int runScenarioFile(HostConfig config, const std::string& file, const std::string& store, std::ostream& out,
                    std::ostream& errors) {
    std::string problem;
    std::optional<std::string> text = readInputFile(file, kScenarioFile, problem);
    if (!text) {
        errors << "ERROR line 0: " << printable(file, 1000) << ": " << problem << "\n";
        return 2;
    }
    std::istringstream in(std::move(*text));
    config.store = store.empty() ? ":memory:" : store;
    config.seed = 1;
    const char* echo = std::getenv("TREADSTORM_ECHO_LOG");
    config.echoLog = echo && *echo == '1';
    ScenarioRunner runner(std::move(config));
    return runner.run(in, out, errors);
}

}  // namespace ts
