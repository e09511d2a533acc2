// Bad scene and template files against a World that already holds a scene: the real
// Battlefield cut short at many offsets and with its fields given wrong types, huge numbers
// and unknown references; huge numbers, nesting past the loader's depth limit and templates
// placed inside each other too deep. Each gives its own message (file, object, component,
// field, what) and the World keeps exactly what it held before, awake counts included.
#include "Reliability.h"

#include "platform/serial/FieldValues.h"
#include "platform/serial/SceneFiles.h"
#include "platform/serial/TemplateCache.h"
#include "support/GameWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace reliability {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using ts::GameObject;
using ts::SceneFiles;
using ts::SceneLoadError;

// What a World holds, as text: every scene root with its tree, active flags, components and
// the Witness fields, so "intact" means unchanged in every respect a test can see.
std::string describeTree(const GameObject& o) {
    std::ostringstream out;
    out << o.name << (o.activeSelf() ? "" : " (inactive)") << " {";
    for (auto& c : o.components()) {
        out << c->type().name;
        if (auto* w = dynamic_cast<const Witness*>(c.get()))
            out << "(Count=" << w->Count << ", Target=" << (w->Target ? w->Target->path() : "empty") << ")";
        out << ' ';
    }
    for (auto& ch : o.children()) out << describeTree(*ch) << ' ';
    out << '}';
    return out.str();
}

std::string describeWorld(const ts::World& world) {
    std::string s;
    for (auto& r : world.roots()) s += describeTree(*r) + "\n";
    return s;
}

// A GameWorld (the real game's services) that has loaded the small fixture scene Kept.json.
class HeldWorld {
public:
    explicit HeldWorld(const fs::path& assets) : files_(assets) {
        Witness::alive = 0;
        Witness::awakes = 0;
        files_.loadScene(world, "scenes/Kept.json");
        world.runFrames(1);
        before_ = describeWorld(world);
    }
    // Loads `rel` and returns its SceneLoadError message ("" when it loaded).
    std::string failedLoad(const std::string& rel) {
        try {
            files_.loadScene(world, rel);
        } catch (const SceneLoadError& e) {
            return e.what();
        }
        return "";
    }
    // The World as it was after Kept.json, with nothing more awake or alive.
    void expectIntact() {
        EXPECT_EQ(describeWorld(world), before_);
        EXPECT_EQ(Witness::awakes, 1);
        EXPECT_EQ(Witness::alive, 1 + witnessesInTemplates());
    }
    int witnessesInTemplates() {
        int n = 0;
        for (GameObject* r : world.service<ts::TemplateCache>().roots())
            n += static_cast<int>(r->getComponentsInChildren<Witness>(true).size());
        return n;
    }

    ts::test::GameWorld world;

private:
    SceneFiles files_;
    std::string before_;
};

// The real assets copied into a temporary root, beside the fixture scene Kept.json.
class CopiedAssets {
public:
    CopiedAssets() {
        fs::copy(sourceDir() / "assets", root(), fs::copy_options::recursive);
        fs::copy_file(fixtureAssets() / "scenes/Kept.json", root() / "scenes/Kept.json");
    }
    fs::path root() const { return dir_.path() / "assets"; }
    void write(const std::string& rel, const std::string& text) const { writeFile(root() / rel, text); }

private:
    TempFolder dir_;
};

// A scratch assets root holding only the fixture scene, for files written by the test.
class ScratchAssets {
public:
    ScratchAssets() { fs::copy(fixtureAssets(), root(), fs::copy_options::recursive); }
    fs::path root() const { return dir_.path() / "assets"; }
    void write(const std::string& rel, const std::string& text) const { writeFile(root() / rel, text); }

private:
    TempFolder dir_;
};

int lineOf(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

const std::string kBattlefield = "scenes/Battlefield.json";

TEST(SceneBadInput, TheRealBattlefieldCutShortFailsAtItsEndAndTheHeldSceneStaysIntact) {
    CopiedAssets assets;
    const std::string text = readFile(assets.root() / kBattlefield);
    std::size_t end = text.find_last_not_of(" \t\r\n") + 1;  // a cut after this is the whole scene
    ASSERT_GT(end, 97u * 20);
    HeldWorld held(assets.root());

    // Every 97th byte, or a multiple of it in a large scene, so the cuts stay a few hundred.
    const std::size_t stride = 97 * ((end + 97 * 400 - 1) / (97 * 400));
    int cuts = 0;
    for (std::size_t at = 0; at < end; at += stride, ++cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(at));
        const std::string cut = text.substr(0, at);
        assets.write(kBattlefield, cut);
        std::string message = held.failedLoad(kBattlefield);
        // The parser gives up where the text stops: on its last line.
        EXPECT_THAT(message,
                    StartsWith(kBattlefield + ": line " + std::to_string(lineOf(cut, cut.size())) + ", column "));
        EXPECT_THAT(message, MatchesRegex(".*: line [0-9]+, column [0-9]+: invalid JSON: .+"));
        held.expectIntact();
    }
    EXPECT_GT(cuts, 200);

    // Nothing the failures left behind stands in the way of the whole file.
    assets.write(kBattlefield, text);
    std::vector<GameObject*> roots = SceneFiles(assets.root()).loadScene(held.world, kBattlefield);
    EXPECT_FALSE(roots.empty());
    EXPECT_EQ(held.world.roots().size(), 2 + roots.size());
}

// One field of the real scene given a bad value, and the message that value must give.
struct FieldMutation {
    std::string label;    // object path, component and field, for the trace
    json* slot;           // the value in the parsed scene to replace
    json bad;             // what replaces it (a string "<raw:TEXT>" is written as TEXT, unquoted)
    std::string message;  // the whole message, or for a raw number its prefix up to the line
};

// Every plain object of the scene with its path; template instances are not walked.
void eachObject(json& objects, const std::string& parent, const std::function<void(json&, const std::string&)>& visit) {
    for (json& o : objects) {
        if (!o.is_object() || o.contains("template") || !o.contains("name")) continue;
        std::string path = (parent.empty() ? "" : parent + "/") + o["name"].get<std::string>();
        visit(o, path);
        if (o.contains("children")) eachObject(o["children"], path, visit);
    }
}

std::vector<FieldMutation> everyMutationOf(json& scene) {
    std::vector<FieldMutation> out;
    eachObject(scene["objects"], "", [&](json& o, const std::string& path) {
        if (!o.contains("components")) return;
        for (json& c : o["components"]) {
            const std::string type = c["type"].get<std::string>();
            const ts::TypeInfo* info = ts::Registry::instance().find(type);
            if (!info || !info->create) continue;
            std::unique_ptr<ts::Component> probe = info->create();
            ts::FieldList fields;
            probe->describe(fields);
            for (auto& [key, value] : c.items()) {
                const ts::FieldList::Entry* e = fields.find(key);
                if (!e || e->isState) continue;
                const std::string at =
                    kBattlefield + ": object \"" + path + "\", component " + type + ", field \"" + key + "\": ";
                const std::string label = path + "#" + type + "." + key;
                switch (e->view.kind) {
                    case ts::FieldKind::Int: {
                        std::string expected = e->view.isEnum ? "an integer (enum value)" : "an integer";
                        out.push_back({label, &value, 1e20, at + "expected " + expected + ", got 1e+20"});
                        out.push_back({label, &value, 4294967296LL,
                                       at + "expected " + expected + " in the 32-bit range, got 4294967296"});
                        out.push_back({label, &value, "seven", at + "expected " + expected + ", got \"seven\""});
                        break;
                    }
                    case ts::FieldKind::Float:
                        out.push_back({label, &value, 1e39, at + "expected a number in the float range, got 1e+39"});
                        out.push_back({label, &value, "<raw:1e400>", "invalid JSON: number overflow parsing '1e400'"});
                        out.push_back({label, &value, json::array({1}), at + "expected a number, got a list [1]"});
                        break;
                    case ts::FieldKind::Bool:
                        out.push_back({label, &value, 1, at + "expected true or false, got 1"});
                        break;
                    case ts::FieldKind::String:
                        out.push_back({label, &value, 7, at + "expected a string, got 7"});
                        break;
                    case ts::FieldKind::Ref:
                        if (value.is_string())
                            out.push_back(
                                {label, &value, "@Nowhere/At/All", at + "\"@Nowhere/At/All\": no object at this path"});
                        else if (value.is_object())
                            out.push_back(
                                {label, &value, json{{"template", "templates/Nowhere.json"}},
                                 at + "template \"templates/Nowhere.json\": file not found in the assets folder " +
                                     "ROOT"});
                        break;
                    default: break;
                }
            }
        }
    });
    return out;
}

// Of each bad value, up to `perValue` fields spread over the whole scene.
std::vector<FieldMutation> mutationsOf(json& scene, std::size_t perValue) {
    std::map<std::string, std::vector<FieldMutation>> byValue;
    for (FieldMutation& m : everyMutationOf(scene)) byValue[m.bad.dump()].push_back(std::move(m));
    std::vector<FieldMutation> out;
    for (auto& [value, all] : byValue) {
        std::size_t take = std::min(perValue, all.size());
        for (std::size_t i = 0; i < take; ++i) out.push_back(all[i * all.size() / take]);
    }
    return out;
}

TEST(SceneBadInput, FieldsOfTheRealBattlefieldGivenBadValuesNameThemselvesAndLeaveNothing) {
    CopiedAssets assets;
    json scene = json::parse(readFile(assets.root() / kBattlefield));
    HeldWorld held(assets.root());
    std::vector<FieldMutation> mutations = mutationsOf(scene, 20);
    ASSERT_GT(mutations.size(), 30u) << "the scene has fewer fields than expected";

    std::set<std::string> kinds;
    for (FieldMutation& m : mutations) {
        SCOPED_TRACE(m.label + " = " + m.bad.dump());
        json original = *m.slot;
        const bool raw = m.bad.is_string() && m.bad.get<std::string>().rfind("<raw:", 0) == 0;
        const std::string marker = "\"@@bad-value@@\"";
        *m.slot = raw ? json("@@bad-value@@") : m.bad;
        std::string text = scene.dump(1);
        *m.slot = original;
        std::string expected = m.message;
        if (raw) {
            std::string number = m.bad.get<std::string>().substr(5, m.bad.get<std::string>().size() - 6);
            std::size_t at = text.find(marker);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, marker.size(), number);
            // The number is the last thing read: the message points at its own line.
            expected = kBattlefield + ": line " + std::to_string(lineOf(text, at)) + ", column ";
        }
        std::size_t rootAt = expected.find("ROOT");
        if (rootAt != std::string::npos) expected.replace(rootAt, 4, assets.root().string());

        assets.write(kBattlefield, text);
        std::string message = held.failedLoad(kBattlefield);
        if (raw) {
            EXPECT_THAT(message, StartsWith(expected));
            EXPECT_THAT(message, HasSubstr(m.message));
        } else {
            EXPECT_EQ(message, expected);
        }
        held.expectIntact();
        kinds.insert(m.message.substr(m.message.rfind(": ") + 2, 12));
    }
    EXPECT_GE(kinds.size(), 5u) << "too few kinds of field were found to spoil";
}

struct BadFile {
    const char* name;
    std::string text;     // scenes/Bad.json
    std::string message;  // exact, or a prefix when `prefix`
    bool prefix = false;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

std::string witnessScene(const std::string& fields) {
    return "{\"objects\": [\n  {\"name\": \"Main\", \"components\": [{\"type\": \"Witness\", " + fields + "}]}\n]}";
}

const std::string kMain = "scenes/Bad.json: object \"Main\", component Witness, field ";

// `depth` objects nested in "children", the innermost named "Deepest".
std::string nestedObjects(int depth) {
    std::string s = "{\"objects\": [";
    for (int i = 1; i < depth; ++i) s += "{\"name\": \"N\", \"children\": [";
    s += "{\"name\": \"Deepest\"}";
    for (int i = 1; i < depth; ++i) s += "]}";
    return s + "]}";
}

// The same scene with a Witness of these fields on its innermost object.
std::string withDeepestWitness(std::string scene, const std::string& fields) {
    scene.insert(scene.find("{\"name\": \"Deepest\"") + 1,
                 "\"components\": [{\"type\": \"Witness\", " + fields + "}], ");
    return scene;
}

// A list field holding lists nested `depth` deep.
std::string nestedLists(int depth) {
    return witnessScene("\"Numbers\": " + std::string(depth, '[') + std::string(depth, ']'));
}

// Positions: a number out of range is reported at its last character, nesting at the
// bracket that opens one level too many.
std::vector<BadFile> badFiles() {
    return {
        {"HugeFloat", witnessScene("\"Speed\": 1e400"),
         "scenes/Bad.json: line 2, column 68: invalid JSON: number overflow parsing '1e400'"},
        {"HugeNegativeFloat", witnessScene("\"Speed\": -1e400"),
         "scenes/Bad.json: line 2, column 69: invalid JSON: number overflow parsing '-1e400'"},
        {"HugeNumberInAList", witnessScene("\"Numbers\": [1, 2, 1e999]"),
         "scenes/Bad.json: line 2, column 77: invalid JSON: number overflow parsing '1e999'"},
        {"FloatBeyondFloats", witnessScene("\"Speed\": 1e39"),
         kMain + "\"Speed\": expected a number in the float range, got 1e+39"},
        {"VectorBeyondFloats", witnessScene("\"Offset\": [0, -4e38, 0]"),
         kMain + "\"Offset\": expected [x, y, z] in the float range, got -4e+38"},
        {"HugeFloatForAnInt", witnessScene("\"Count\": 1e20"), kMain + "\"Count\": expected an integer, got 1e+20"},
        {"IntPast32Bits", witnessScene("\"Count\": 2147483648"),
         kMain + "\"Count\": expected an integer in the 32-bit range, got 2147483648"},
        {"IntBelow32Bits", witnessScene("\"Count\": -2147483649"),
         kMain + "\"Count\": expected an integer in the 32-bit range, got -2147483649"},
        {"IntPast64Bits", witnessScene("\"Count\": 18446744073709551616"),
         kMain + "\"Count\": expected an integer, got 1.8446744073709552e+19"},
        {"NegativeZeroFractionForAnInt", witnessScene("\"Count\": -0.0"),
         kMain + "\"Count\": expected an integer, got -0.0"},
        {"HugeIntInAList", witnessScene("\"Numbers\": [1, 99999999999]"),
         kMain + "\"Numbers[1]\": expected an integer in the 32-bit range, got 99999999999"},
        {"NaN", witnessScene("\"Speed\": NaN"),
         "scenes/Bad.json: line 2, column 64: invalid JSON: syntax error while parsing value", true},
        {"Infinity", witnessScene("\"Speed\": Infinity"),
         "scenes/Bad.json: line 2, column 64: invalid JSON: syntax error while parsing value", true},
        {"ObjectsNestedThousandsDeep", nestedObjects(5000),
         "scenes/Bad.json: line 1, column 3443: lists and objects nested deeper than 256 levels"},
        {"ListsNestedThousandsDeep", nestedLists(100000),
         "scenes/Bad.json: line 2, column 317: lists and objects nested deeper than 256 levels"},
        // 256 levels is the limit: the scene's own five levels and 251 of lists still parse
        // (and fail as a wrong value), 252 do not.
        {"ListsNestedToTheLimit", nestedLists(251),
         kMain + "\"Numbers[0]\": expected an integer, got a list [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[..."},
        {"ListsNestedOnePastTheLimit", nestedLists(252),
         "scenes/Bad.json: line 2, column 317: lists and objects nested deeper than 256 levels"},
        {"DeepNestingInsideAString", witnessScene("\"Target\": \"@" + std::string(300, '[') + "\""),
         kMain + "\"Target\": \"@" + std::string(300, '[') + "\": no object at this path"},
        {"UnknownReferenceDeepInATree", withDeepestWitness(nestedObjects(3), "\"Target\": \"@N/N/Nope\""),
         "scenes/Bad.json: object \"N/N/Deepest\", component Witness, field \"Target\": \"@N/N/Nope\": no object at "
         "this path"},
    };
}

class SceneBadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(SceneBadFiles, FailWithTheirOwnMessageAndLeaveTheHeldSceneIntact) {
    const BadFile& c = GetParam();
    ScratchAssets assets;
    assets.write("scenes/Bad.json", c.text);
    HeldWorld held(assets.root());
    std::string message = held.failedLoad("scenes/Bad.json");
    if (c.prefix) {
        EXPECT_THAT(message, StartsWith(c.message));
    } else {
        EXPECT_EQ(message, c.message);
    }
    held.expectIntact();
}

INSTANTIATE_TEST_SUITE_P(Table, SceneBadFiles, ::testing::ValuesIn(badFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(SceneBadInput, ValuesAtTheEdgesOfTheirRangeLoad) {
    ScratchAssets assets;
    assets.write("scenes/Edges.json", R"({"objects": [
      {"name": "A", "components": [
        {"type": "Witness", "Count": -0, "Speed": -3.4e38, "Numbers": [2147483647, -2147483648]}]},
      {"name": "B", "components": [
        {"type": "Witness", "Count": 2147483647, "Speed": 1e-45, "Offset": [3.4e38, -0.0, 0]}]}]})");
    HeldWorld held(assets.root());
    std::vector<GameObject*> roots = SceneFiles(assets.root()).loadScene(held.world, "scenes/Edges.json");
    ASSERT_EQ(roots.size(), 2u);
    auto* a = roots[0]->getComponent<Witness>();
    auto* b = roots[1]->getComponent<Witness>();
    EXPECT_EQ(a->Count, 0);
    EXPECT_FLOAT_EQ(a->Speed, -3.4e38f);
    EXPECT_EQ(a->Numbers, (std::vector<int>{2147483647, -2147483647 - 1}));
    EXPECT_EQ(b->Count, 2147483647);
    EXPECT_GT(b->Speed, 0.f);
    EXPECT_FLOAT_EQ(b->Offset.x, 3.4e38f);
}

TEST(SceneBadInput, ObjectsNestedDeepWithinTheLimitLoad) {
    ScratchAssets assets;
    assets.write("scenes/Deep.json", nestedObjects(120));
    HeldWorld held(assets.root());
    std::vector<GameObject*> roots = SceneFiles(assets.root()).loadScene(held.world, "scenes/Deep.json");
    ASSERT_EQ(roots.size(), 1u);
    std::string path = "N";
    for (int i = 2; i < 120; ++i) path += "/N";
    GameObject* deepest = held.world.findByPath(path + "/Deepest");
    ASSERT_NE(deepest, nullptr);
    held.world.runFrames(1);
    held.world.destroy(roots[0]);
    held.world.runFrames(1);
    held.expectIntact();
}

// templates/T1.json places T2 inside it, T2 places T3, ... down to T`count`.
void writeTemplateChain(const ScratchAssets& assets, int count) {
    for (int i = 1; i <= count; ++i) {
        std::string name = "T" + std::to_string(i);
        std::string children =
            i < count ? ", \"children\": [{\"template\": \"templates/T" + std::to_string(i + 1) + ".json\"}]" : "";
        assets.write("templates/" + name + ".json", "{\"name\": \"" + name +
                                                        "\", \"components\": [{\"type\": \"Witness\", \"Count\": " +
                                                        std::to_string(i) + "}]" + children + "}");
    }
    assets.write("scenes/Chain.json", R"({"objects": [{"template": "templates/T1.json", "name": "Top"}]})");
}

TEST(SceneBadInput, TemplatesPlacedInsideEachOtherTooDeepAreRefusedAndNoneStaysHalfBuilt) {
    ScratchAssets assets;
    writeTemplateChain(assets, 40);
    HeldWorld held(assets.root());
    std::string message = held.failedLoad("scenes/Chain.json");
    EXPECT_THAT(message,
                StartsWith("templates/T32.json: object \"T32/[0]\": template \"templates/T33.json\": "
                           "templates placed inside each other more than 32 deep (used by templates/T31.json"));
    EXPECT_THAT(message, HasSubstr("(used by scenes/Chain.json, object \"Top\")"));
    EXPECT_EQ(held.world.service<ts::TemplateCache>().size(), 0u);
    held.expectIntact();
}

TEST(SceneBadInput, TemplatesPlacedInsideEachOtherWithinTheLimitLoad) {
    ScratchAssets assets;
    writeTemplateChain(assets, 30);
    HeldWorld held(assets.root());
    std::vector<GameObject*> roots = SceneFiles(assets.root()).loadScene(held.world, "scenes/Chain.json");
    ASSERT_EQ(roots.size(), 1u);
    std::vector<Witness*> copies = roots[0]->getComponentsInChildren<Witness>(true);
    ASSERT_EQ(copies.size(), 30u);
    EXPECT_EQ(copies.back()->Count, 30);
}

}  // namespace
}  // namespace reliability
