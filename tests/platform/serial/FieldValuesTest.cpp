// Field values to and from JSON outside a file load, as the scenario runner uses them: every
// kind written the way a scene file writes it and read back, references by path in a world,
// and the errors a value of the wrong shape gives.
#include "Probes.h"

#include "platform/serial/FieldValues.h"
#include "platform/serial/SceneFiles.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace serialtest {
namespace {

using nlohmann::json;
using ts::test::TestWorld;

// The returned view outlives the local list, so it has to refer to the component's own member: the
// tests write through it and then read the component. An unknown name throws, so a misspelt field
// ends the test with its name instead of dereferencing null.
FieldView fieldOf(Component& c, const std::string& name) {
    FieldList fields;
    c.describe(fields);
    const FieldList::Entry* e = fields.find(name);
    if (!e) throw std::runtime_error("no field " + name);
    return e->view;
}

struct RoundTrip {
    const char* field;
    json value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.field << " = " << c.value.dump(); }

class FieldValues : public ::testing::TestWithParam<RoundTrip> {};

// What is read is written back the same way, shortest float forms included.
TEST_P(FieldValues, ReadsAndWritesBackTheSameJson) {
    TestWorld world;
    Probe& p = *world.add<Probe>("P");
    FieldView v = fieldOf(p, GetParam().field);
    readValue(GetParam().value, v);
    // JSON numbers compare by value, so an integer 1 equals 1.0, but the decimals must match
    // exactly. 0.8 held as a float and widened to double is about 0.800000012, so the write has to
    // choose the shortest decimal that gives the same float.
    EXPECT_EQ(writeValue(v), GetParam().value) << writeValue(v).dump();
}

// Facing is given as three angles although the member is a quaternion. Target and Spawn are null
// because no reference reader is passed here. Single leaves out "spawned", which Wave describes as
// state: if the write included it, the comparison would fail.
INSTANTIATE_TEST_SUITE_P(EveryKind, FieldValues,
                         ::testing::Values(RoundTrip{"Count", -7}, RoundTrip{"Speed", 0.8}, RoundTrip{"Speed", 1e-7},
                                           RoundTrip{"Armed", true}, RoundTrip{"Label", "a \"quoted\" text"},
                                           RoundTrip{"Size", {1.5, -2}}, RoundTrip{"Offset", {0.1, 0.2, 0.3}},
                                           RoundTrip{"Tint", {1, 0.5, 0, 0.25}}, RoundTrip{"Facing", {0, 90, 0}},
                                           RoundTrip{"Behaviour", 1}, RoundTrip{"Target", nullptr},
                                           RoundTrip{"Numbers", json::array()}, RoundTrip{"Names", {"x", "y"}},
                                           RoundTrip{"Single", {{"Count", 2}, {"Delay", 0.5}, {"Spawn", nullptr}}}));

TEST(FieldValueReading, AColourWithoutAlphaIsOpaque) {
    TestWorld world;
    Probe& p = *world.add<Probe>("P");
    readValue(json{0.2, 0.4, 0.6}, fieldOf(p, "Tint"));
    EXPECT_EQ(writeValue(fieldOf(p, "Tint")), (json{0.2, 0.4, 0.6, 1}));
}

TEST(FieldValueReading, WrongShapesNameTheirPlaceInsideTheField) {
    struct Case {
        const char* field;
        json value;
        std::string where, problem;
    };
    // An empty place means the field's value as a whole is refused, even for Offset, where only
    // the second element is wrong. Waves fails deeper: its second element has a text Delay, which
    // gives "[1].Delay". 3000000000 is above the int maximum of 2147483647, and 1e300 is far above
    // the largest float, about 3.4e38.
    const Case cases[] = {
        {"Count", 3000000000LL, "", "expected an integer in the 32-bit range, got 3000000000"},
        {"Speed", 1e300, "", "expected a number in the float range, got 1e+300"},
        {"Armed", 1, "", "expected true or false, got 1"},
        {"Offset", {1, "2", 3}, "", "expected [x, y, z], got a list [1,\"2\",3]"},
        {"Behaviour", "Bite", "", "expected an integer (enum value), got \"Bite\""},
        {"Waves", {{{"Count", 1}}, {{"Delay", "soon"}}}, "[1].Delay", "expected a number, got \"soon\""},
        {"Single", 4, "", "expected an object of fields, got 4"},
        {"Target", "@Somewhere", "", "references cannot be set here, only emptied with null"},
    };
    TestWorld world;
    Probe& p = *world.add<Probe>("P");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            readValue(c.value, fieldOf(p, c.field));
            // Reached only when nothing was thrown. The failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted " << c.value.dump();
        } catch (const ValueError& e) {
            EXPECT_EQ(e.where(), c.where);
            EXPECT_EQ(e.problem(), c.problem);
        }
    }
}

TEST(FieldValueReferences, ResolveByPathInTheWorldAndWriteBackTheSame) {
    TestWorld world;
    GameObject* canvas = world.createObject("Canvas");
    GameObject* hud = world.createObject("HUD", canvas);
    // Added as the derived type but held as Marker, so the reads below must match "#Marker"
    // against a subclass, and the write has to name the actual type.
    Marker* marker = hud->addComponent<SpecialMarker>();
    Probe& p = *world.add<Probe>("P");
    RefReader refs = refsInWorld(world);

    readValue("@Canvas/HUD", fieldOf(p, "Target"), refs);
    EXPECT_EQ(p.Target.get(), hud);
    // Three forms in one list: a component named by type, an object whose fitting component is
    // taken, and null, which keeps its slot as an empty reference.
    readValue(json{"@Canvas/HUD#Marker", "@Canvas/HUD", nullptr}, fieldOf(p, "Markers"), refs);
    ASSERT_EQ(p.Markers.size(), 3u);
    EXPECT_EQ(p.Markers[0].get(), marker);
    EXPECT_EQ(p.Markers[1].get(), marker);
    EXPECT_TRUE(p.Markers[2].empty());

    EXPECT_EQ(writeValue(fieldOf(p, "Target")), "@Canvas/HUD");
    // The text is normalised, not echoed: both non-null entries come back with the component's own
    // type, including the one that named only the object.
    EXPECT_EQ(writeValue(fieldOf(p, "Markers")),
              (json{"@Canvas/HUD#SpecialMarker", "@Canvas/HUD#SpecialMarker", nullptr}));

    try {
        readValue("@Canvas/Nope", fieldOf(p, "Target"), refs);
        ADD_FAILURE() << "a dangling path was accepted";
    } catch (const ValueError& e) {
        EXPECT_EQ(e.problem(), "\"@Canvas/Nope\": no object at this path");
    }
    world.destroy(hud);
    // The check follows a whole frame after destroy, so it says nothing about what is written in
    // between.
    world.frame();
    EXPECT_TRUE(writeValue(fieldOf(p, "Target")).is_null());  // the target is gone
}

TEST(FieldValueReferences, ATemplateRootIsWrittenAsItsFile) {
    TestWorld world;
    SceneFiles files(std::filesystem::path(TS_SOURCE_DIR) / "tests/platform/serial/fixtures/assets");
    GameObject* enemy = files.loadTemplate(world, "templates/Enemy.json");
    FieldView corpse = fieldOf(*enemy->getComponent<Vehicle>(), "Corpse");
    // The root of a template is written as an object with one "template" key, not as an "@" path.
    // The file is relative to the assets folder, the same form loadTemplate takes.
    EXPECT_EQ(writeValue(corpse), (json{{"template", "templates/Dead.json"}}));
}

}  // namespace
}  // namespace serialtest
