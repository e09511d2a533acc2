// Broken scene and template files: each gives its own message naming the file, object,
// component and field and what was expected, and a failed load leaves nothing of itself in
// the World: no scene object, no half-built template, no awake.
#include "Probes.h"

#include "platform/serial/SceneFiles.h"
#include "platform/serial/TemplateCache.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace serialtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ts::test::TestWorld;

// A fresh folder holding assets/ (the assets root) and, beside it, outside.json.
class TempAssets {
public:
    // The two folders are made up front because link() and mkfifo need the parent folder to exist.
    // outside.json is a real file, so a path that leaves the assets cannot fail merely because
    // nothing is there.
    TempAssets() {
        fs::create_directories(root() / "scenes");
        fs::create_directories(root() / "templates");
        write(dir_ / "outside.json", R"({"name": "Outside"})");
    }
    fs::path root() const { return dir_ / "assets"; }
    void add(const std::string& rel, const std::string& text) const { write(root() / rel, text); }
    // The target is stored as given, so a relative one counts from the link's own folder: from
    // assets/templates, ../../outside.json climbs to the folder that holds assets.
    void link(const std::string& rel, const fs::path& target) const { fs::create_symlink(target, root() / rel); }

private:
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // Opening truncates, so adding the same path again replaces the file. The stream is a
        // temporary that closes at the end of the statement, and the text is written out before a
        // load reads it.
        std::ofstream(p) << text;
    }
    ts::test::TempFolder dir_{"ts-serial"};
};

// A scene whose object "Main" has a Probe with `fields`, after which come objects to refer to.
std::string probeScene(const std::string& fields) {
    // The fields are pasted in after "type" and a comma, so they must be at least one JSON member
    // with no comma at either end; an empty string would itself be a syntax error. Main stands
    // first, so its references point forward to objects further down. HUD carries the Marker that
    // MarkerRef wants, Plain carries only an Other, and Late has no components, which gives a
    // target for each way a reference can miss.
    return R"({"objects": [
  {"name": "Main", "components": [{"type": "Probe", )" +
           fields + R"(}]},
  {"name": "Late"},
  {"name": "Canvas", "children": [
    {"name": "HUD", "components": [{"type": "Marker"}]},
    {"name": "Plain", "components": [{"type": "Other"}]}
  ]}
]})";
}

// A scene placing templates/T.json as "P" with these instance keys.
std::string instanceScene(const std::string& keys) {
    // The keys are JSON members without a leading comma, which is added here only when there are
    // some. First stands ahead of the instance, so a failure at P has another object of the same
    // scene to leave behind if the load does not clean up.
    return R"({"objects": [{"name": "First"}, {"template": "templates/T.json", "name": "P")" +
           (keys.empty() ? "" : ", " + keys) + "}]}";
}

// The root has a Probe and Turret/Gun has a Launcher. An override names a component on the root by
// its type alone, as in "Probe", and one further down by path and type, as in
// "Turret/Gun#Launcher".
const char* kTurretTemplate = R"({"name": "T", "components": [{"type": "Probe"}],
  "children": [{"name": "Turret", "children": [{"name": "Gun", "components": [{"type": "Launcher"}]}]}]})";

// Prefix is for messages whose end the table does not fix, such as what the JSON parser adds after
// "invalid JSON: ".
enum class Match { Exact, Prefix };

// One row of the table: the files to write as pairs of path and text, the scene to load and the
// message it must give. The defaults let most rows stop after the message. Rows are filled by
// position, so one that sets a later member must also spell out those before it, as
// ScenePathLeavingTheAssets does to reach scene.
struct BrokenCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
    Match match = Match::Exact;
    // A second piece of text to look for when only the start of the message is compared; empty
    // means no such check.
    std::string alsoContains = "";
    std::string scene = "scenes/Bad.json";
    std::vector<std::pair<std::string, std::string>> links = {};  // link -> target, relative to the root
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name as the parameter
// instead of its contents.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

const std::string kBad = "scenes/Bad.json";
// The start shared by the rows built on probeScene. A fault of the component as a whole goes on
// with a colon, as for an unknown field, while a fault in a value goes on with ", field" and the
// field's name.
const std::string kMain = "scenes/Bad.json: object \"Main\", component Probe";

// The rows run from the file as a whole through objects, components, field values and references
// to templates, overrides and paths. Places are part of the expected text, so editing a JSON
// string can shift them: in BadJson the second line is two spaces and {"name": "A",} with the
// stray brace at column 16, and in BadJsonInsideATemplate the text ends after 9 characters, so the
// error is at column 10.
std::vector<BrokenCase> brokenCases() {
    // An object without a name is called by its index, so the second root is "[1]" and the first
    // child of B is "B/[0]". An error inside a template names the template's own file first and
    // then who used it, from the inside out: for A and B containing each other, B.json is followed
    // by its user A.json and then by the scene.
    return {
        {"BadJson",
         {{kBad, "{\"objects\": [\n  {\"name\": \"A\",}\n]}"}},
         "scenes/Bad.json: line 2, column 16: invalid JSON: syntax error",
         Match::Prefix},
        {"NotAScene", {{kBad, "[1]"}}, "scenes/Bad.json: expected a scene, {\"objects\": [...]}, got a list [1]"},
        {"UnknownTopKey",
         {{kBad, R"({"objects": [], "extra": 1})"}},
         "scenes/Bad.json: unknown key \"extra\" (a scene is {\"objects\": [...]})"},
        {"MissingName",
         {{kBad, R"({"objects": [{"name": "A"}, {"tag": "x"}]})"}},
         "scenes/Bad.json: object \"[1]\": missing \"name\""},
        {"UnknownObjectKey",
         {{kBad, R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})"}},
         "scenes/Bad.json: object \"A\": unknown key \"positon\" in an object"},
        {"TransformOfWrongShape",
         {{kBad, R"({"objects": [{"name": "A", "position": [1, 2]}]})"}},
         "scenes/Bad.json: object \"A\": key \"position\": expected [x, y, z], got a list [1,2]"},
        {"UnknownComponent",
         {{kBad,
           R"({"objects": [{"name": "Canvas", "children": [{"name": "HUD", "components": [{"type": "Txt"}]}]}]})"}},
         "scenes/Bad.json: object \"Canvas/HUD\": unknown component type \"Txt\""},
        {"ComponentWithoutType",
         {{kBad, R"({"objects": [{"name": "A", "components": [{"Id": 1}]}]})"}},
         "scenes/Bad.json: object \"A\", component [0]: missing \"type\" (the component's type name)"},
        {"UnknownField", {{kBad, probeScene(R"("Cont": 1)")}}, kMain + ": unknown field \"Cont\""},
        {"StateField",
         {{kBad, probeScene(R"("hits": 1)")}},
         kMain + ": \"hits\" is a state field; files cannot set it"},
        {"StateFieldInAStruct",
         {{kBad, probeScene(R"("Single": {"spawned": 2})")}},
         kMain + ", field \"Single\": \"spawned\" is a state field; files cannot set it"},
        {"TextForAnInteger",
         {{kBad, probeScene(R"("Count": "big")")}},
         kMain + ", field \"Count\": expected an integer, got \"big\""},
        {"FractionForAnInteger",
         {{kBad, probeScene(R"("Count": 1.5)")}},
         kMain + ", field \"Count\": expected an integer, got 1.5"},
        {"TextForANumber",
         {{kBad, probeScene(R"("Speed": "fast")")}},
         kMain + ", field \"Speed\": expected a number, got \"fast\""},
        {"ListWhereOneValueBelongs",
         {{kBad, probeScene(R"("Count": [1, 2])")}},
         kMain + ", field \"Count\": expected an integer, got a list [1,2]"},
        {"OneValueWhereAListBelongs",
         {{kBad, probeScene(R"("Numbers": 3)")}},
         kMain + ", field \"Numbers\": expected a list, got 3"},
        {"BadListElement",
         {{kBad, probeScene(R"("Numbers": [1, "x"])")}},
         kMain + ", field \"Numbers[1]\": expected an integer, got \"x\""},
        {"UnknownStructField",
         {{kBad, probeScene(R"("Waves": [{"Count": 1}, {"Cnt": 2}])")}},
         kMain + ", field \"Waves[1]\": unknown field \"Cnt\""},
        {"ColourOutOfRange",
         {{kBad, probeScene(R"("Tint": [255, 0, 0])")}},
         kMain + ", field \"Tint\": expected [r, g, b] or [r, g, b, a] with each from 0 to 1, got a list [255,0,0]"},
        {"EnabledNotABool",
         {{kBad, probeScene(R"("enabled": 1)")}},
         kMain + ", field \"enabled\": expected true or false, got 1"},
        {"DanglingPath",
         {{kBad, probeScene(R"("Target": "@Nobody")")}},
         kMain + ", field \"Target\": \"@Nobody\": no object at this path"},
        {"DanglingPathInAList",
         {{kBad, probeScene(R"("Targets": ["@Late", "@Canvas/Nope"])")}},
         kMain + ", field \"Targets[1]\": \"@Canvas/Nope\": no object at this path"},
        {"ComponentNotOnTheObject",
         {{kBad, probeScene(R"("MarkerRef": "@Late#Marker")")}},
         kMain + ", field \"MarkerRef\": \"@Late#Marker\": the object has no Marker component"},
        {"ObjectWithoutAFittingComponent",
         {{kBad, probeScene(R"("MarkerRef": "@Canvas/Plain")")}},
         kMain +
             ", field \"MarkerRef\": \"@Canvas/Plain\": expected a reference to Marker, and the object has no Marker"},
        {"ComponentOfTheWrongType",
         {{kBad, probeScene(R"("MarkerRef": "@Canvas/Plain#Other")")}},
         kMain +
             ", field \"MarkerRef\": \"@Canvas/Plain#Other\": expected a reference to Marker, but Other is not one"},
        {"ComponentForAnObjectField",
         {{kBad, probeScene(R"("Target": "@Canvas/HUD#Marker")")}},
         kMain +
             ", field \"Target\": \"@Canvas/HUD#Marker\": expected a reference to GameObject, but Marker is not one"},
        {"UnknownTypeInAReference",
         {{kBad, probeScene(R"("Target": "@Late#Nope")")}},
         kMain + ", field \"Target\": \"@Late#Nope\": unknown component type \"Nope\""},
        {"NameWithoutAt",
         {{kBad, probeScene(R"("Target": "Late")")}},
         kMain + ", field \"Target\": expected a reference (\"@path\" or \"@path#Type\"), got \"Late\""},
        {"TemplateRootNamedInAScene",
         {{kBad, probeScene(R"("Target": "@.")")}},
         kMain + ", field \"Target\": \"@.\": \"@.\" names a template's root; a scene names objects from its roots"},
        {"ReferenceOfTheWrongShape",
         {{kBad, probeScene(R"("Target": 3)")}},
         kMain + ", field \"Target\": expected a reference (null, \"@path\", \"@path#Type\" or {\"template\": "
                 "\"file\"}), got 3"},
        {"MissingTemplateInstance",
         {{kBad, instanceScene("")}},
         "scenes/Bad.json: object \"P\": template \"templates/T.json\": file not found in the assets folder ",
         Match::Prefix},
        {"MissingTemplateReference",
         {{kBad, probeScene(R"("Prefab": {"template": "templates/Nope.json"})")}},
         kMain + ", field \"Prefab\": template \"templates/Nope.json\": file not found in the assets folder ",
         Match::Prefix},
        {"AbsoluteTemplatePath",
         {{kBad, R"({"objects": [{"template": "/etc/hostname", "name": "P"}]})"}},
         "scenes/Bad.json: object \"P\": template \"/etc/hostname\": the path leaves the assets folder (it is "
         "absolute)"},
        {"TemplatePathWithDotDot",
         {{kBad, R"({"objects": [{"template": "templates/../../outside.json", "name": "P"}]})"}},
         "scenes/Bad.json: object \"P\": template \"templates/../../outside.json\": the path leaves the assets folder"},
        {"TemplatePathThroughASymlink",
         {{kBad, R"({"objects": [{"template": "templates/Link.json", "name": "P"}]})"}},
         "scenes/Bad.json: object \"P\": template \"templates/Link.json\": the path leaves the assets folder through a "
         "symbolic link",
         Match::Exact,
         "",
         kBad,
         {{"templates/Link.json", "../../outside.json"}}},
        {"ErrorInsideATemplate",
         {{kBad, instanceScene("")},
          {"templates/T.json", R"({"name": "T", "components": [{"type": "Probe", "Count": true}]})"}},
         "templates/T.json: object \"T\", component Probe, field \"Count\": expected an integer, got true "
         "(used by scenes/Bad.json, object \"P\")"},
        {"BadJsonInsideATemplate",
         {{kBad, instanceScene("")}, {"templates/T.json", R"({"name": )"}},
         "templates/T.json: line 1, column 10: invalid JSON: ",
         Match::Prefix,
         "(used by scenes/Bad.json, object \"P\")"},
        {"TemplatesContainingEachOther",
         {{kBad, R"({"objects": [{"template": "templates/A.json", "name": "P"}]})"},
          {"templates/A.json",
           R"({"name": "A", "components": [{"type": "Probe"}], "children": [{"template": "templates/B.json"}]})"},
          {"templates/B.json", R"({"name": "B", "children": [{"template": "templates/A.json"}]})"}},
         "templates/B.json: object \"B/[0]\": template \"templates/A.json\": templates form a cycle: "
         "templates/A.json -> templates/B.json -> templates/A.json "
         "(used by templates/A.json, object \"A/[0]\") (used by scenes/Bad.json, object \"P\")"},
        {"TemplateReferringToItself",
         {{kBad, R"({"objects": [{"template": "templates/S.json", "name": "P"}]})"},
          {"templates/S.json",
           R"({"name": "S", "components": [{"type": "Probe", "Prefab": {"template": "templates/S.json"}}]})"}},
         "templates/S.json: object \"S\", component Probe, field \"Prefab\": template \"templates/S.json\": "
         "templates form a cycle: templates/S.json -> templates/S.json (used by scenes/Bad.json, object \"P\")"},
        {"OverrideOfAMissingObject",
         {{kBad, instanceScene(R"("overrides": {"Turret/Gunn#Launcher": {"FireRate": 2}})")},
          {"templates/T.json", kTurretTemplate}},
         "scenes/Bad.json: object \"P\": override \"Turret/Gunn#Launcher\": templates/T.json has no object "
         "\"Turret/Gunn\""},
        {"OverrideOfAMissingComponent",
         {{kBad, instanceScene(R"("overrides": {"Marker": {"Id": 2}})")}, {"templates/T.json", kTurretTemplate}},
         "scenes/Bad.json: object \"P\": override \"Marker\": the object has no Marker component"},
        {"OverrideWithAnUnknownField",
         {{kBad, instanceScene(R"("overrides": {"Turret/Gun#Launcher": {"Rate": 2}})")},
          {"templates/T.json", kTurretTemplate}},
         "scenes/Bad.json: object \"P/Turret/Gun\", component Launcher: unknown field \"Rate\""},
        {"OverrideWithADanglingReference",
         {{kBad, instanceScene(R"("overrides": {"Probe": {"Target": "@Nobody"}})")},
          {"templates/T.json", kTurretTemplate}},
         "scenes/Bad.json: object \"P\", component Probe, field \"Target\": \"@Nobody\": no object at this path"},
        {"UnknownInstanceKey",
         {{kBad, instanceScene(R"("components": [])")}, {"templates/T.json", kTurretTemplate}},
         "scenes/Bad.json: object \"P\": unknown key \"components\" in a template instance"},
        {"MissingSceneFile",
         {},
         "scenes/Nope.json: file not found in the assets folder ",
         Match::Prefix,
         "",
         "scenes/Nope.json"},
        {"ScenePathLeavingTheAssets",
         {},
         "../outside.json: the path leaves the assets folder",
         Match::Exact,
         "",
         "../outside.json"},
    };
}

// Every Probe still alive belongs to a cached template; none is left over from the failure.
int probesInTemplates(World& world) {
    int n = 0;
    // Searches each template's whole tree, since a Probe may sit on a child as well as on the
    // root.
    for (GameObject* r : world.service<TemplateCache>().roots())
        n += static_cast<int>(r->getComponentsInChildren<Probe>(true).size());
    return n;
}

// Needs no state of its own; it only hands each row of the table to the test as its parameter.
class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

// Writes the row's files, loads its scene into a world that already holds one object, and then
// checks two things: the text of the error, and that the world looks as it did before the load.
TEST_P(BrokenFiles, FailsWithItsOwnMessageAndLeavesNothingOfTheLoad) {
    const BrokenCase& c = GetParam();
    TempAssets assets;
    for (auto& [rel, text] : c.files) assets.add(rel, text);
    for (auto& [link, target] : c.links) assets.link(link, target);

    TestWorld world;
    // Made before the load, so the checks below can tell a clean-up of the load's own objects from
    // one that empties the world.
    GameObject* keeper = world.createObject("Keeper");
    std::string message;
    try {
        SceneFiles(assets.root()).loadScene(world, c.scene);
        // FAIL records the failure and returns from the test, so the checks on the message are not
        // reached with an empty string.
        FAIL() << "the load succeeded";
    } catch (const SceneLoadError& e) {
        // Copied out because the exception is gone once the handler ends.
        message = e.what();
    }
    if (c.match == Match::Exact) {
        EXPECT_EQ(message, c.message);
    } else {
        EXPECT_THAT(message, StartsWith(c.message));
    }
    if (!c.alsoContains.empty()) {
        EXPECT_THAT(message, HasSubstr(c.alsoContains));
    }

    // An assertion that stops the test, because the next line reads the first root.
    ASSERT_EQ(world.roots().size(), 1u);
    EXPECT_EQ(world.roots()[0].get(), keeper);
    // A template that loaded well may stay cached although the scene that placed it failed: with a
    // misspelt override, T.json itself is fine and its Probe can live on. Comparing with the cache
    // instead of with 0 allows for that. The counters are static, so these checks hold only if
    // they stand at zero when the test begins.
    EXPECT_EQ(Probe::alive, probesInTemplates(world));
    // Running frames gives an object wrongly left behind the chance to awake before the counts are
    // read. Probes in cached templates must not awake either, so 0 is right even where one is
    // still alive.
    world.runFrames(2);
    EXPECT_EQ(Probe::awakes, 0);
    EXPECT_EQ(Launcher::awakes, 0);
}

// The last argument makes the row's name the end of the test's name, so a failure points at its
// row. GoogleTest requires these names to be unique and to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BrokenFiles, ::testing::ValuesIn(brokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Reading a FIFO would wait for a writer that never comes, and /dev/zero never ends: such
// files are refused by what they are, before they are opened.
TEST(BrokenFiles, AFifoOrADeviceAsASceneOrTemplateIsRefusedUnopened) {
    struct Case {
        const char* name;
        const char* special;  // the path that is not a regular file
        bool fifo;            // else a link to a device
        const char* scene;
        std::string message;
    };
    // Both kinds of special file are tried as the scene itself and as a template, where the
    // message must also say which object, and for a reference which field, asked for it.
    const Case cases[] = {
        {"a FIFO as the scene", "scenes/Pipe.json", true, "scenes/Pipe.json",
         "scenes/Pipe.json: this is a FIFO (named pipe), not a file"},
        {"a FIFO as a placed template", "templates/T.json", true, "scenes/Bad.json",
         "scenes/Bad.json: object \"P\": template \"templates/T.json\": this is a FIFO (named pipe), not a file"},
        {"a device as the scene", "scenes/Zero.json", false, "scenes/Zero.json",
         "scenes/Zero.json: this is a device, not a file"},
        {"a device as a referred template", "templates/Nope.json", false, "scenes/Bad.json",
         kMain + ", field \"Prefab\": template \"templates/Nope.json\": this is a device, not a file"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failures in this pass, which would otherwise all point at the
        // same lines.
        SCOPED_TRACE(c.name);
        TempAssets assets;
        // The path is made a std::string because comparing two char pointers would compare
        // addresses, not text. Bad.json is written in every pass, but the rows that load the
        // special file as their scene do not use it.
        assets.add("scenes/Bad.json", std::string(c.special) == "templates/T.json"
                                          ? instanceScene("")
                                          : probeScene(R"("Prefab": {"template": "templates/Nope.json"})"));
        fs::path special = assets.root() / c.special;
        // The else belongs to the test of c.fifo: GoogleTest builds its assertion macros so that a
        // following else does not attach to the if inside them.
        if (c.fifo) ASSERT_EQ(mkfifo(special.c_str(), 0644), 0);
        else assets.link(c.special, "/dev/zero");
        TestWorld world;
        try {
            SceneFiles(assets.root()).loadScene(world, c.scene);
            // Unlike FAIL, this does not return, so the remaining rows still run.
            ADD_FAILURE() << "the load succeeded";
        } catch (const SceneLoadError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // No object was made beforehand here, so nothing at all may be left.
        EXPECT_TRUE(world.roots().empty());
    }
}

TEST(BrokenFiles, AFailedSceneLoadThroughTheWorldKeepsOnlyTheSurvivors) {
    TempAssets assets;
    assets.add("scenes/Good.json", R"({"objects": [{"name": "Old", "components": [{"type": "Probe"}]}]})");
    assets.add("scenes/Bad.json", probeScene(R"("Target": "@Nobody")"));
    TestWorld world;
    // loadSceneNow takes a position in this list: 0 is the good scene and 1 the bad one.
    world.setBuildList({{"Good", "scenes/Good.json"}, {"Bad", "scenes/Bad.json"}});
    world.setSceneLoader(makeSceneLoader(assets.root()));
    world.loadSceneNow(0);
    GameObject* survivor = world.createObject("Survivor");
    // Exempts the object from the clearing that comes with a scene load, unlike Old, which belongs
    // to the first scene.
    world.surviveLoads(survivor);
    // Old's Probe has awoken once; the count after the failed load is measured against this.
    ASSERT_EQ(Probe::awakes, 1);

    // The loader's exception must come out through the World unchanged in type.
    EXPECT_THROW(world.loadSceneNow(1), SceneLoadError);
    ASSERT_EQ(world.roots().size(), 1u);
    EXPECT_EQ(world.roots()[0].get(), survivor);
    // Both Probes are gone: Old's, which went with its scene although no new one took its place,
    // and that of the half-loaded Main.
    EXPECT_EQ(Probe::alive, 0);
    // Still 1, so Main's Probe was taken down without ever having awoken.
    EXPECT_EQ(Probe::awakes, 1);
}

TEST(BrokenFiles, ATemplateThatFailedCanBeLoadedOnceFixed) {
    TempAssets assets;
    assets.add("templates/T.json", R"({"name": "T", "components": [{"type": "Probe", "Count": "x"}]})");
    TestWorld world;
    SceneFiles files(assets.root());
    EXPECT_THROW(files.loadTemplate(world, "templates/T.json"), SceneLoadError);
    // A failed template must not enter the cache, or the next request for the same path could be
    // answered with the broken one.
    EXPECT_EQ(world.service<TemplateCache>().size(), 0u);
    EXPECT_EQ(Probe::alive, 0);

    // Replaces the text under the same path. The world and the SceneFiles stay the same, so
    // anything either remembered of the failure would show in the second load.
    assets.add("templates/T.json", R"({"name": "T", "components": [{"type": "Probe", "Count": 4}]})");
    GameObject* t = files.loadTemplate(world, "templates/T.json");
    ASSERT_NE(t, nullptr);
    // The value 4 can only come from the new text, so the file was read again.
    EXPECT_EQ(t->getComponent<Probe>()->Count, 4);
}

}  // namespace
}  // namespace serialtest
